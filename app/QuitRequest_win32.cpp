#include "app/QuitRequest_win32.h"

#include <sddl.h>

namespace tavrel {

bool QuitListener::Start(HWND window, UINT message, std::string& why) {
  Stop();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(QuitEventSecurity, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    why = "no security descriptor (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  // Manual reset: the request stays set until "--quit" has seen every copy end.
  HANDLE event = ::CreateEventExW(&attributes, QuitEventName, CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE);
  DWORD error = ::GetLastError();
  ::LocalFree(descriptor);
  if (!event) {
    why = "no event (error " + std::to_string(error) + ")";
    return false;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(event);
    why = "the event exists already, made by another program";
    return false;
  }
  event_ = event;
  window_ = window;
  message_ = message;
  if (!::RegisterWaitForSingleObject(&wait_, event_, Signalled, this, INFINITE, WT_EXECUTEONLYONCE)) {
    why = "no wait (error " + std::to_string(::GetLastError()) + ")";
    wait_ = nullptr;
    Stop();
    return false;
  }
  return true;
}

void QuitListener::Stop() {
  // INVALID_HANDLE_VALUE: returns only once a callback that has begun has ended.
  if (wait_) ::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
  wait_ = nullptr;
  if (event_) ::CloseHandle(event_);
  event_ = nullptr;
}

void CALLBACK QuitListener::Signalled(void* self, BOOLEAN) {
  auto* listener = static_cast<QuitListener*>(self);
  ::PostMessageW(listener->window_, listener->message_, 0, 0);
}

}  // namespace tavrel
