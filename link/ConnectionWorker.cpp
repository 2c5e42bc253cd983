#include "link/ConnectionWorker.h"

#include <cstdio>

#include "base/Texts.h"
#include "link/CommandDispatcher.h"
#include "link/LinkFrames.h"
#include "link/LinkIo.h"
#include "link/LinkResult.h"

namespace tavrel {
namespace {

constexpr int StartingWaitSeconds = 2;

// How a pass left the worker: go on with another pass, or end with an exit code.
enum class PassEnd { Continue, Exit0, Exit3 };

class Worker {
 public:
  Worker(SocketHandle socket, LinkContext& context)
      : context_(context), io_(socket, context.flags, context.ticks), dispatcher_(io_, context.sink) {}

  unsigned Run() {
    for (;;) {
      switch (Pass()) {
        case PassEnd::Exit0: return 0;
        case PassEnd::Exit3: return 3;
        case PassEnd::Continue: break;
      }
      if (context_.flags.linkActive == 0) return 0;
    }
  }

 private:
  // One pass: the step in force and, on acceptance, the steps after it.
  PassEnd Pass() {
    for (;;) {
      int r = 0;
      switch (step_) {
        case 1:
        case 21:
        case 22: r = HandshakeStep(); break;
        case 3:
          r = io_.SendBytes(KeepAliveReplyFrame, sizeof KeepAliveReplyFrame);
          if (r >= 0) r = io_.SendBytes(Step3Frame, sizeof Step3Frame);
          if (r >= 0) {
            Show(TextId::LinkComplete);
            context_.assembler.Reset();  // bytes from before the handshake never make a frame
            step_ = 4;
            continue;
          }
          break;
        case 4:
          r = io_.ReceiveChunk();
          if (r > 0) {
            context_.sink.ChunkArrived();
            context_.assembler.Feed(io_.ChunkBuffer(), r, dispatcher_);
            return PassEnd::Continue;
          }
          break;
      }
      if (r == step_) {  // a handshake reply accepted
        Show(step_ == 1 ? TextId::LinkRate25 : step_ == 21 ? TextId::LinkRate50 : TextId::LinkRate75);
        step_ = step_ == 1 ? 21 : step_ == 21 ? 22 : 3;
        continue;
      }
      switch (r) {
        case ReplyRejected: return PassEnd::Continue;  // the same step again, its frame sent anew
        case LinkTimeout:
          if (step_ == 1) {
            context_.flags.linkLost = 1;  // the car unit is gone: the host closes the link
            return PassEnd::Exit0;
          }
          step_ = 1;
          return PassEnd::Continue;
        case LinkSocketError:
          // Raised here too, or the host would keep a link that no worker serves any more.
          context_.flags.linkLost = 1;
          return PassEnd::Exit3;
        default:  // LinkStopped
          return PassEnd::Exit0;
      }
    }
  }

  // Sends the step's frame and checks the reply; the step number when it is accepted.
  int HandshakeStep() {
    const std::uint8_t* frame = step_ == 1 ? Step1Frame : step_ == 21 ? Step21Frame : Step22Frame;
    const int length = step_ == 1    ? int(sizeof Step1Frame)
                       : step_ == 21 ? int(sizeof Step21Frame)
                                     : int(sizeof Step22Frame);
    const int sent = io_.SendBytes(frame, length);
    if (sent < 0) return sent;
    return io_.AwaitHandshakeReply(step_);
  }

  void Show(TextId text) { context_.status.SetText(StatusControl::LinkLine, Text(text)); }

  LinkContext& context_;
  LinkIo io_;
  CommandDispatcher dispatcher_;
  int step_ = 1;
};

}  // namespace

unsigned ConnectionWorker(SocketHandle socket, LinkContext& context) {
  // The car unit needs a moment after connecting before it takes the first frame. Nothing
  // is looked at meanwhile.
  for (int n = StartingWaitSeconds; n >= 1; --n) {
    char text[64];
    std::snprintf(text, sizeof text, TextFormat(TextId::ConnectWait), n);
    context.status.SetText(StatusControl::LinkLine, text);
    context.ticks.Sleep(1);
  }
  context.status.SetText(StatusControl::LinkLine, Text(TextId::LinkRate0));
  const unsigned exitCode = context.flags.linkActive == 0 ? 0 : Worker(socket, context).Run();
  context.sink.LinkEnded();
  return exitCode;
}

}  // namespace tavrel
