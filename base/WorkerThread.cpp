#include "base/WorkerThread.h"

namespace tavrel {

bool StopWorkerThread(WorkerThread& thread, int timeoutMs) {
  if (thread.WaitFor(timeoutMs)) return true;
  thread.Terminate();
  return false;
}

}  // namespace tavrel
