#pragma once
#include <cstdint>

#include "base/SharedFlags.h"
#include "base/Socket.h"
#include "base/Ticks.h"
#include "link/CommandSink.h"

namespace tavrel {

// The wait of one try: select on the socket for at most timeoutMs; 1 ready, 0 time-out, -1
// select failed. The product's is plain select; tests count the tries through it.
class ReadinessWait {
 public:
  virtual ~ReadinessWait() = default;
  virtual int WaitReadable(SocketHandle socket, int timeoutMs) = 0;
  virtual int WaitWritable(SocketHandle socket, int timeoutMs) = 0;
};

// The select of Socket.h.
ReadinessWait& SelectWait();

// The link's only socket operations, each a bounded wait on the one connected socket that
// polls the shared flags between its 1-tick selects. Results are the codes of LinkResult.h.
class LinkIo : public FrameSender {
 public:
  static constexpr int ChunkSize = 1024;
  static constexpr int ReceiveTries = 10;
  static constexpr int SendTries = 5;

  LinkIo(SocketHandle socket, SharedFlags& flags, const Ticks& ticks, ReadinessWait& waits = SelectWait());

  // Reads up to ChunkSize bytes into the chunk buffer, from its start. Returns the byte count
  // (never 0), LinkTimeout after ReceiveTries empty waits or when the peer has closed (recv
  // giving 0 counts as an empty wait), LinkStopped or LinkSocketError.
  int ReceiveChunk();
  // Waits until the socket can take data, then sends all bytes with one send call; a send
  // that takes only part of them is followed by more for the rest, within the same tries.
  // Returns the length once all are sent, LinkTimeout (a failed send, or the tries used up
  // with bytes left), LinkStopped or LinkSocketError.
  int SendBytes(const std::uint8_t* bytes, int length);
  int SendFrame(const std::uint8_t* bytes, int length) override { return SendBytes(bytes, length); }
  // ReceiveChunk, then the chunk checked as the car unit's reply to handshake step 1, 21 or 22.
  int AwaitHandshakeReply(int step);

  // The last chunk read; valid until the next ReceiveChunk.
  const std::uint8_t* ChunkBuffer() const { return chunkBuffer_; }

 private:
  SocketHandle socket_;
  SharedFlags& flags_;
  const Ticks& ticks_;
  ReadinessWait& waits_;
  std::uint8_t chunkBuffer_[ChunkSize] = {};
};

// Checks receive result r and the chunk it filled as the reply to a handshake step: one whole
// unescaped frame, markers at both ends, a matching checksum over all eight bits, and a reply
// command that the step accepts (step 1: 0x01; steps 21 and 22: 0x61 or 0x07). Returns r when
// r is 0 or less, the step number on acceptance, else ReplyRejected.
int ValidateHandshakeReply(const std::uint8_t* chunk, int r, int step);

}  // namespace tavrel
