#include "app/QuitCommand_win32.h"

#include <algorithm>
#include <vector>

#include "app/QuitRequest_win32.h"

namespace tavrel {
namespace {

bool SameName(const std::wstring& a, const wchar_t* b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

std::wstring FileName(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::wstring ThisProgram() {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

int QuitRunningCopies(DWORD waitMs, const QuitCalls& calls, const std::wstring& program) {
  bool lost = false;
  // Opened before the request is set, so that no copy's end can be missed: a copy that ends
  // sooner is simply not found.
  std::vector<HANDLE> processes;
  HANDLE snapshot = calls.createSnapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    lost = true;
  } else {
    const std::wstring name = FileName(program);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = calls.firstProcess(snapshot, &entry); more; more = calls.nextProcess(snapshot, &entry)) {
      if (entry.th32ProcessID == ::GetCurrentProcessId() || !SameName(name, entry.szExeFile)) continue;
      // SYSTEM may open any process for these, in any session.
      HANDLE process = calls.openProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
      if (!process) {
        lost = true;  // one of that name that cannot be awaited; it may be a copy
        continue;
      }
      wchar_t path[MAX_PATH * 4] = {};
      DWORD size = static_cast<DWORD>(std::size(path));
      if (calls.queryImageName(process, 0, path, &size) && SameName(program, path)) {
        processes.push_back(process);
      } else {
        calls.closeHandle(process);  // another program of the same name, elsewhere
      }
    }
    calls.closeHandle(snapshot);
  }

  HANDLE request = calls.openEvent(EVENT_MODIFY_STATE, FALSE, QuitEventName);
  if (request) {
    if (!calls.setEvent(request)) lost = true;
  } else if (calls.getLastError() != ERROR_FILE_NOT_FOUND) {
    lost = true;  // denied: the copies cannot be asked
  }
  // Without the event no copy listens yet (one still starting): it is awaited all the same.

  bool ended = true;
  for (size_t first = 0; first < processes.size(); first += MAXIMUM_WAIT_OBJECTS) {
    DWORD count = static_cast<DWORD>(std::min<size_t>(processes.size() - first, MAXIMUM_WAIT_OBJECTS));
    DWORD result = calls.waitForMultipleObjects(count, processes.data() + first, TRUE, waitMs);
    if (result >= WAIT_OBJECT_0 + count) ended = false;  // a time-out or a failure
  }
  for (HANDLE process : processes) calls.closeHandle(process);
  if (request) {
    // One request, one quit: a copy started later must not find it set.
    calls.resetEvent(request);
    calls.closeHandle(request);
  }
  return ended && !lost ? 0 : 1;
}

}  // namespace tavrel
