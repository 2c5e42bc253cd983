#pragma once
#include <functional>
#include <memory>

namespace tavrel {

// A thread of the program (host thread, connection worker, power watch). It is started at
// once with the default stack and normal priority, and stopped the program's way: the owner
// clears the thread's flag, waits a bounded time, and ends it by force only as a last resort.
class WorkerThread {
 public:
  static std::unique_ptr<WorkerThread> Start(std::function<unsigned()> body);
  // Closes the handle; never waits and never ends the thread.
  virtual ~WorkerThread() = default;
  // True once the thread has ended, waiting at most timeoutMs for it.
  virtual bool WaitFor(int timeoutMs) = 0;
  // Forced end (TerminateThread with exit code 0xFFFFFFFF on Windows). Where a thread cannot
  // be killed (POSIX), it is left to end by itself.
  virtual void Terminate() = 0;
  // Cancels the synchronous I/O call the thread is blocked in, if any (CancelSynchronousIo on
  // Windows; nothing where a blocked call cannot be cancelled), so that it returns with an error.
  virtual void CancelBlockingCall() {}
  // The body's return value once the thread has ended; false while it runs (and where the
  // thread does not tell).
  virtual bool ExitCode(unsigned& code) {
    (void)code;
    return false;
  }
};

// The usual stop: wait at most timeoutMs, then end by force. True when it ended by itself.
bool StopWorkerThread(WorkerThread& thread, int timeoutMs);

}  // namespace tavrel
