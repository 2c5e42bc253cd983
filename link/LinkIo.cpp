#include "link/LinkIo.h"

#include "link/LinkResult.h"

namespace tavrel {

namespace {

class Select final : public ReadinessWait {
 public:
  int WaitReadable(SocketHandle socket, int timeoutMs) override { return tavrel::WaitReadable(socket, timeoutMs); }
  int WaitWritable(SocketHandle socket, int timeoutMs) override { return tavrel::WaitWritable(socket, timeoutMs); }
};

}  // namespace

ReadinessWait& SelectWait() {
  static Select select;
  return select;
}

LinkIo::LinkIo(SocketHandle socket, SharedFlags& flags, const Ticks& ticks, ReadinessWait& waits)
    : socket_(socket), flags_(flags), ticks_(ticks), waits_(waits) {}

int LinkIo::ReceiveChunk() {
  if (flags_.linkActive == 0) return LinkStopped;
  for (int triesLeft = ReceiveTries;;) {
    if (flags_.hostRunning == 0) return LinkStopped;
    const int ready = waits_.WaitReadable(socket_, ticks_.ms);
    if (ready < 0) return LinkSocketError;
    if (ready > 0) {
      // A peer that has closed reads as ready with 0 bytes each time: that is no data, not a
      // chunk, so it uses up the tries quickly and ends as a time-out.
      const int n = RecvOnce(socket_, chunkBuffer_, ChunkSize);
      if (n > 0) return n;
      if (n < 0) return LinkTimeout;
    }
    if (--triesLeft == 0) return LinkTimeout;
    if (flags_.linkActive == 0) return LinkStopped;
  }
}

int LinkIo::SendBytes(const std::uint8_t* bytes, int length) {
  if (flags_.linkActive == 0) return LinkStopped;
  int sent = 0;
  for (int triesLeft = SendTries;;) {
    if (flags_.hostRunning == 0) return LinkStopped;
    const int ready = waits_.WaitWritable(socket_, ticks_.ms);
    if (ready > 0) {
      // A send that takes part of a frame is finished within the same tries: half a frame
      // would corrupt the stream, and must never count as sent.
      const int n = SendOnce(socket_, bytes + sent, length - sent);
      if (n < 0) return LinkTimeout;
      sent += n;
      if (sent >= length) return length;
      continue;
    }
    if (ready < 0) return LinkSocketError;
    if (--triesLeft == 0) return LinkTimeout;
    if (flags_.linkActive == 0) return LinkStopped;
  }
}

int LinkIo::AwaitHandshakeReply(int step) { return ValidateHandshakeReply(chunkBuffer_, ReceiveChunk(), step); }

int ValidateHandshakeReply(const std::uint8_t* chunk, int r, int step) {
  if (r <= 0) return r;
  if (r <= 4) return ReplyRejected;
  if (chunk[0] != 0x9F || chunk[1] != 0x02 || chunk[r - 2] != 0x9F || chunk[r - 1] != 0x03) return ReplyRejected;
  std::uint8_t sum = 0;
  for (int i = 2; i <= r - 4; ++i) sum ^= chunk[i];
  if (sum != chunk[r - 3]) return ReplyRejected;
  const std::uint8_t command = chunk[2];
  switch (step) {
    case 1: return command == 0x01 ? step : ReplyRejected;
    case 21:
    case 22: return command == 0x61 || command == 0x07 ? step : ReplyRejected;
    default: return ReplyRejected;
  }
}

}  // namespace tavrel
