#pragma once
// The machine-wide quit request. An installer runs "tavrel.exe --quit" as SYSTEM in session 0,
// from where no window of the user's session can be found or posted to; so the running copy
// waits on a named event in the global namespace, which only SYSTEM and Administrators may set.
// Windows only.
#include <string>

#include <windows.h>

namespace tavrel {

inline constexpr wchar_t QuitEventName[] = L"Global\\Tavrel.Quit";
// Protected (no inherited entries): SYSTEM and Administrators may wait for it and set it
// (SYNCHRONIZE | EVENT_MODIFY_STATE), no one else.
inline constexpr wchar_t QuitEventSecurity[] = L"D:P(A;;0x00100002;;;SY)(A;;0x00100002;;;BA)";

// Waits for the request on a pool thread and posts message to window when it comes.
class QuitListener {
 public:
  QuitListener() = default;
  ~QuitListener() { Stop(); }
  QuitListener(const QuitListener&) = delete;
  QuitListener& operator=(const QuitListener&) = delete;

  // Listens from now on. False, with the reason in why, when the event cannot be made, or
  // when it exists already: made by another program, it is not ours to obey.
  bool Start(HWND window, UINT message, std::string& why);
  // No message is posted once this has returned.
  void Stop();

 private:
  static void CALLBACK Signalled(void* self, BOOLEAN timedOut);

  HANDLE event_ = nullptr;
  HANDLE wait_ = nullptr;
  HWND window_ = nullptr;
  UINT message_ = 0;
};

}  // namespace tavrel
