#pragma once
#include <cstdint>

namespace tavrel {

// Sends one of the PC's fixed frames on the connection (SendBytes in the product).
// Returns the link result code.
class FrameSender {
 public:
  virtual ~FrameSender() = default;
  virtual int SendFrame(const std::uint8_t* bytes, int length) = 0;
};

// Where dispatch hands the commands it has accepted. link/ knows nothing of what they do;
// app/ wires the real handlers. `body` points at body byte 0 (the command byte) inside the
// assembler's buffer; the checksum follows the body directly.
class CommandSink {
 public:
  virtual ~CommandSink() = default;
  virtual void VehicleData(const std::uint8_t* body) = 0;  // decode, then NMEA output
  virtual void ButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link) = 0;
  virtual void TouchCommand(const std::uint8_t* body, int bodyLength) = 0;
  virtual void MediaCommand(const std::uint8_t* body) = 0;
  virtual void RefreshDetailText() = 0;
  // A chunk of bytes has just been read from the connection: the frames in it arrive now.
  virtual void ChunkArrived() {}
  // The connection worker's last call for a link, however it ended (lost, stopped, ended by
  // the program): whatever the link left pressed is let go.
  virtual void LinkEnded() = 0;
};

}  // namespace tavrel
