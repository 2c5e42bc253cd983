#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Socket.h"
#include "tools/carunit-sim/FrameReader.h"
#include "tools/carunit-sim/Step.h"

namespace tavrel::sim {

// Where the simulator's log lines go, one at a time, each complete.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Line(const std::string& line) = 0;
};

// A wrong first reply to a handshake step; the host must reject it and send its frame again.
enum class ReplyFault {
  WrongCommand,  // 0x61 to step 1, 0x01 to steps 21 and 22
  BadChecksum,   // the right command with the checksum's lowest bit flipped
  Short,         // the four bytes 9F 02 9F 03
};

struct SessionOptions {
  int replyTimeoutMs = 15000;            // an awaited frame (the first Step1Frame follows a 2 s wait)
  int quietMs = 300;                     // a dropped frame must stay unanswered this long
  int silenceTimeoutMs = 30000;          // silent: for Step1Frame to come again, then for the close
  int connectTimeoutMs = 10000;          // connection attempts go on this long
  int splitGapMs = 30;                   // between the two writes of a split frame
  double speedup = 1.0;                  // step delays are divided by it
  std::map<int, ReplyFault> rejectOnce;  // handshake step -> wrong first reply
  std::set<int> splitReply;              // handshake steps whose reply first comes in two writes
};

// The car unit's side of one or more connections: the handshake, then the steps. Every frame
// sent and received is logged; the first failed check is logged as "fail ..." and ends it.
class Session {
 public:
  using Connector = std::function<SocketHandle()>;

  Session(Connector connect, std::string peer, SessionOptions options, LineSink& log);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Connect();
  // The first handshake plays the configured faults; later ones (after a reconnect) do not.
  bool Handshake();
  bool Run(std::span<const Step> steps);
  void Close();

  bool Failed() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }

 private:
  enum class Got { Frame, Timeout, Closed };

  bool Fail(std::string why);
  void Info(const std::string& text);
  Got ReadFrame(int timeoutMs, std::vector<std::uint8_t>& frame, std::string_view& name);
  bool Expect(std::string_view frameName, int timeoutMs);
  bool ExpectNothing(int ms, std::string_view why);
  bool Write(std::span<const std::uint8_t> bytes);
  bool Send(std::string_view name, std::span<const std::uint8_t> wire, int splitAt, const std::string& note);
  bool HandshakeStep(int step, std::string_view frame, std::string_view replyName,
                     const std::vector<std::uint8_t>& body);
  bool RunStep(const Step& step);
  bool Silence();
  int Scaled(int ms) const;

  Connector connect_;
  std::string peer_;
  SessionOptions options_;
  LineSink& log_;
  SocketHandle socket_ = InvalidSocket;
  FrameReader reader_;
  int handshakes_ = 0;
  std::string failure_;
};

}  // namespace tavrel::sim
