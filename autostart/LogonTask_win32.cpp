// The logon task through the Task Scheduler 2.0 COM interface. Windows only.
#include "autostart/LogonTask.h"

#include <string>
#include <vector>

#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>
#include <wrl/client.h>

#include "autostart/LogonTaskXml.h"
#include "autostart/ProgramPlace_win32.h"
#include "base/WideText.h"

namespace tavrel {
namespace {

using Microsoft::WRL::ComPtr;

// COM on the calling thread for the length of one call. A thread that already has COM in the
// other apartment model can still use it.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : text_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { ::SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

VARIANT NoValue() {
  VARIANT value;
  ::VariantInit(&value);
  return value;
}

TaskStatus Status(HRESULT result) { return SUCCEEDED(result) ? TaskOk : static_cast<TaskStatus>(result); }

// The Task Scheduler's root folder on this PC, as the current user.
HRESULT OpenRootFolder(ComPtr<ITaskFolder>& folder) {
  ComPtr<ITaskService> service;
  HRESULT result = ::CoCreateInstance(__uuidof(TaskScheduler), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&service));
  if (FAILED(result)) return result;
  result = service->Connect(NoValue(), NoValue(), NoValue(), NoValue());
  if (FAILED(result)) return result;
  return service->GetFolder(Bstr(L"\\"), &folder);
}

// The user this process runs as, DOMAIN\name, as the logon trigger and the principal name it.
std::wstring CurrentUserId() {
  HANDLE token = nullptr;
  std::wstring id;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
      wchar_t name[256] = {}, domain[256] = {};
      DWORD nameSize = 256, domainSize = 256;
      SID_NAME_USE use;
      if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        id = domain[0] ? std::wstring(domain) + L"\\" + name : name;
    }
    ::CloseHandle(token);
  }
  if (id.empty()) {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (::GetUserNameW(name, &size)) id = name;
  }
  return id;
}

// This executable's full path, however long.
std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The program the task's first action starts, as the task holds it; empty when it has no
// program to start.
std::string ExecCommand(IRegisteredTask& task) {
  ComPtr<ITaskDefinition> definition;
  ComPtr<IActionCollection> actions;
  ComPtr<IAction> action;
  ComPtr<IExecAction> exec;
  BSTR path = nullptr;
  if (FAILED(task.get_Definition(&definition)) || !definition || FAILED(definition->get_Actions(&actions)) ||
      !actions || FAILED(actions->get_Item(1, &action)) || !action || FAILED(action.As(&exec)) ||
      FAILED(exec->get_Path(&path)) || !path) {
    return {};
  }
  std::string command = Narrow(std::wstring_view(path, ::SysStringLen(path)));
  ::SysFreeString(path);
  return command;
}

class SystemLogonTask : public LogonTask {
 public:
  explicit SystemLogonTask(const std::string& taskName) : name_(Widen(taskName)) {}

  TaskStatus Find(std::string& command) override {
    command.clear();
    ComScope com;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    if (FAILED(result)) return Status(result);
    ComPtr<IRegisteredTask> task;
    result = folder->GetTask(Bstr(name_), &task);
    if (FAILED(result)) return Status(result);
    command = ExecCommand(*task.Get());
    return TaskOk;
  }

  std::string ProgramPath() override { return Narrow(ExecutablePath()); }

  ProgramPlace PlaceOf(const std::string& programPath) override { return FindProgramPlace(Widen(programPath)); }

  TaskStatus Register() override {
    ComScope com;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    if (FAILED(result)) return Status(result);
    Bstr xml(Widen(LogonTaskXml(Narrow(CurrentUserId()), Narrow(ExecutablePath()))));
    ComPtr<IRegisteredTask> task;
    // The user's own logon session: no password is stored, and the principal in the text
    // names the user.
    return Status(folder->RegisterTask(Bstr(name_), xml, TASK_CREATE_OR_UPDATE, NoValue(), NoValue(),
                                       TASK_LOGON_INTERACTIVE_TOKEN, NoValue(), &task));
  }

  TaskStatus Remove() override {
    ComScope com;
    ComPtr<ITaskFolder> folder;
    HRESULT result = OpenRootFolder(folder);
    if (FAILED(result)) return Status(result);
    return Status(folder->DeleteTask(Bstr(name_), 0));
  }

 private:
  std::wstring name_;
};

}  // namespace

std::unique_ptr<LogonTask> CreateLogonTask(const std::string& taskName) {
  return std::make_unique<SystemLogonTask>(taskName);
}

}  // namespace tavrel
