#include "base/WorkerThread.h"

#include <windows.h>

namespace tavrel {
namespace {

DWORD WINAPI ThreadEntry(LPVOID parameter) {
  std::unique_ptr<std::function<unsigned()>> body(static_cast<std::function<unsigned()>*>(parameter));
  return (*body)();
}

class Win32Thread final : public WorkerThread {
 public:
  explicit Win32Thread(HANDLE handle) : handle_(handle) {}
  ~Win32Thread() override { CloseHandle(handle_); }
  bool WaitFor(int timeoutMs) override {
    return WaitForSingleObject(handle_, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
  }
  void Terminate() override { TerminateThread(handle_, 0xFFFFFFFF); }
  void CancelBlockingCall() override { CancelSynchronousIo(handle_); }
  bool ExitCode(unsigned& code) override {
    DWORD exitCode = 0;
    if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0 || !GetExitCodeThread(handle_, &exitCode)) return false;
    code = exitCode;
    return true;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<WorkerThread> WorkerThread::Start(std::function<unsigned()> body) {
  auto* parameter = new std::function<unsigned()>(std::move(body));
  HANDLE handle = CreateThread(nullptr, 0, ThreadEntry, parameter, 0, nullptr);
  if (!handle) {
    delete parameter;
    return nullptr;
  }
  SetThreadPriority(handle, THREAD_PRIORITY_NORMAL);
  return std::make_unique<Win32Thread>(handle);
}

}  // namespace tavrel
