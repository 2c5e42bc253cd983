#include "link/ConnectionWorker.h"

#include <cstdio>

#include "link/CommandDispatcher.h"
#include "link/LinkFrames.h"
#include "link/LinkIo.h"
#include "link/LinkResult.h"

namespace tavrel {
namespace {

constexpr int StartingWaitSeconds = 2;

constexpr const char* LinkRate0 = "\t\t<リンク率 0%>";
constexpr const char* LinkRate25 = "\t\t<リンク率 25%>";
constexpr const char* LinkRate50 = "\t\t<リンク率 50%>";
constexpr const char* LinkRate75 = "\t\t<リンク率 75%>";
constexpr const char* LinkComplete = "\t\t<リンク完了>";

// How a pass left the worker: go on with another pass, or end with an exit code.
enum class PassEnd { Continue, Exit0, Exit3 };

class Worker {
 public:
  Worker(SocketHandle socket, LinkContext& context)
      : context(context), io(socket, context.flags, context.ticks), dispatcher(io, context.sink) {}

  unsigned Run() {
    for (;;) {
      switch (Pass()) {
        case PassEnd::Exit0:
          return 0;
        case PassEnd::Exit3:
          return 3;
        case PassEnd::Continue:
          break;
      }
      if (context.flags.linkActive == 0) return 0;
    }
  }

 private:
  // One pass: the step in force and, on acceptance, the steps after it.
  PassEnd Pass() {
    for (;;) {
      int r = 0;
      switch (step) {
        case 1:
        case 21:
        case 22:
          r = HandshakeStep();
          break;
        case 3:
          r = io.SendBytes(KeepAliveReplyFrame, sizeof KeepAliveReplyFrame);
          if (r >= 0) r = io.SendBytes(Step3Frame, sizeof Step3Frame);
          if (r >= 0) {
            Show(LinkComplete);
            context.assembler.Reset();  // bytes from before the handshake never make a frame
            step = 4;
            continue;
          }
          break;
        case 4:
          r = io.ReceiveChunk();
          if (r > 0) {
            context.assembler.Feed(io.ChunkBuffer(), r, dispatcher);
            return PassEnd::Continue;
          }
          break;
      }
      if (r == step) {  // a handshake reply accepted
        Show(step == 1 ? LinkRate25 : step == 21 ? LinkRate50 : LinkRate75);
        step = step == 1 ? 21 : step == 21 ? 22 : 3;
        continue;
      }
      switch (r) {
        case ReplyRejected:
          return PassEnd::Continue;  // the same step again, its frame sent anew
        case LinkTimeout:
          if (step == 1) {
            context.flags.linkLost = 1;  // the car unit is gone: the host closes the link
            return PassEnd::Exit0;
          }
          step = 1;
          return PassEnd::Continue;
        case LinkSocketError:
          // Raised here too, or the host would keep a link that no worker serves any more.
          context.flags.linkLost = 1;
          return PassEnd::Exit3;
        default:  // LinkStopped
          return PassEnd::Exit0;
      }
    }
  }

  // Sends the step's frame and checks the reply; the step number when it is accepted.
  int HandshakeStep() {
    const std::uint8_t* frame = step == 1 ? Step1Frame : step == 21 ? Step21Frame : Step22Frame;
    const int length = step == 1    ? int(sizeof Step1Frame)
                       : step == 21 ? int(sizeof Step21Frame)
                                    : int(sizeof Step22Frame);
    const int sent = io.SendBytes(frame, length);
    if (sent < 0) return sent;
    return io.AwaitHandshakeReply(step);
  }

  void Show(const char* text) { context.status.SetText(StatusControl::LinkLine, text); }

  LinkContext& context;
  LinkIo io;
  CommandDispatcher dispatcher;
  int step = 1;
};

}  // namespace

unsigned ConnectionWorker(SocketHandle socket, LinkContext& context) {
  // The car unit needs a moment after connecting before it takes the first frame. Nothing
  // is looked at meanwhile.
  for (int n = StartingWaitSeconds; n >= 1; --n) {
    char text[64];
    std::snprintf(text, sizeof text, "接続ウエイト (あと %d 秒待機)", n);
    context.status.SetText(StatusControl::LinkLine, text);
    context.ticks.Sleep(1);
  }
  context.status.SetText(StatusControl::LinkLine, LinkRate0);
  if (context.flags.linkActive == 0) return 0;
  return Worker(socket, context).Run();
}

}  // namespace tavrel
