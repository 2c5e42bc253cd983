// The logon task's text read by Windows' own XML reader, and the task registered, read back
// and removed through the real Task Scheduler.
#include "autostart/LogonTask.h"

#include <windows.h>
#include <objidl.h>
#include <oleauto.h>
#include <taskschd.h>
#include <wrl/client.h>
#include <xmllite.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "autostart/AutostartCommand.h"
#include "autostart/LogonTaskXml.h"
#include "base/WideText.h"

namespace tavrel {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t TaskNamespace[] = L"http://schemas.microsoft.com/windows/2004/02/mit/task";

// Every element's text by its path ("Task/Settings/ExecutionTimeLimit"), read with XmlLite
// (bound at run time: MinGW-w64 has no import library for it). Elements outside the task's
// namespace are recorded under "?" so that they show.
std::map<std::string, std::string> ElementTexts(const std::string& document, std::string& error) {
  std::map<std::string, std::string> texts;
  using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
  HMODULE xmllite = ::LoadLibraryW(L"xmllite.dll");
  auto create =
      xmllite ? reinterpret_cast<CreateReader>(reinterpret_cast<void*>(::GetProcAddress(xmllite, "CreateXmlReader")))
              : nullptr;
  ComPtr<IXmlReader> reader;
  ComPtr<IStream> stream;
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, document.size());
  if (!create || !memory ||
      FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.GetAddressOf()), nullptr))) {
    error = "no XmlLite";
    return texts;
  }
  std::memcpy(::GlobalLock(memory), document.data(), document.size());
  ::GlobalUnlock(memory);
  ::CreateStreamOnHGlobal(memory, TRUE, &stream);
  reader->SetInput(stream.Get());
  std::vector<std::string> path;
  XmlNodeType node;
  HRESULT result;
  while ((result = reader->Read(&node)) == S_OK) {
    const wchar_t* text = nullptr;
    if (node == XmlNodeType_Element) {
      const wchar_t* uri = nullptr;
      reader->GetNamespaceUri(&uri, nullptr);
      reader->GetLocalName(&text, nullptr);
      path.push_back(std::wstring(uri) == TaskNamespace ? Narrow(text) : "?" + Narrow(text));
      std::string key;
      for (const std::string& part : path) key += (key.empty() ? "" : "/") + part;
      texts.emplace(key, "");
      if (reader->IsEmptyElement()) path.pop_back();
    } else if (node == XmlNodeType_EndElement) {
      path.pop_back();
    } else if (node == XmlNodeType_Text) {
      reader->GetValue(&text, nullptr);
      std::string key;
      for (const std::string& part : path) key += (key.empty() ? "" : "/") + part;
      texts[key] += Narrow(text);
    }
  }
  if (FAILED(result)) error = "not well-formed: " + std::to_string(static_cast<long>(result));
  return texts;
}

TEST(LogonTaskXml, WindowsReadsEveryProperty) {
  std::string userId = "CAR-PC\\R&D <driver>";
  std::string exePath = "C:\\Program Files\\A&B <x>\\tavrel.exe";
  std::string error;
  std::map<std::string, std::string> texts = ElementTexts(LogonTaskXml(userId, exePath), error);
  ASSERT_EQ(error, "");
  struct Case {
    const char* path;
    std::string text;
  } cases[] = {
      {"Task/Triggers/LogonTrigger/Enabled", "true"},
      {"Task/Triggers/LogonTrigger/UserId", userId},
      {"Task/Principals/Principal/UserId", userId},
      {"Task/Principals/Principal/LogonType", "InteractiveToken"},
      {"Task/Principals/Principal/RunLevel", "HighestAvailable"},
      {"Task/Settings/ExecutionTimeLimit", "PT0S"},
      {"Task/Settings/DisallowStartIfOnBatteries", "false"},
      {"Task/Settings/StopIfGoingOnBatteries", "false"},
      {"Task/Settings/MultipleInstancesPolicy", "IgnoreNew"},
      {"Task/Settings/Priority", "4"},
      {"Task/Actions/Exec/Command", "\"" + exePath + "\""},
      {"Task/Actions/Exec/WorkingDirectory", "C:\\Program Files\\A&B <x>"},
  };
  for (const Case& c : cases) {
    auto found = texts.find(c.path);
    ASSERT_NE(found, texts.end()) << c.path;
    EXPECT_EQ(found->second, c.text) << c.path;
  }
  // One trigger and one action, and no arguments for the program.
  for (const auto& [path, text] : texts) {
    EXPECT_EQ(path.find('?'), std::string::npos) << path << " is outside the task's namespace";
    EXPECT_EQ(path.find("Arguments"), std::string::npos) << path;
    if (path.starts_with("Task/Triggers/")) {
      EXPECT_TRUE(path.starts_with("Task/Triggers/LogonTrigger")) << path;
    }
    if (path.starts_with("Task/Actions/")) {
      EXPECT_TRUE(path.starts_with("Task/Actions/Exec")) << path;
    }
  }
}

class Com {
 public:
  Com() { ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { ::CoUninitialize(); }
};

// The task's definition as the Task Scheduler holds it, or null when there is none.
ComPtr<ITaskDefinition> RegisteredDefinition(const std::wstring& name) {
  VARIANT none;
  ::VariantInit(&none);
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> root;
  ComPtr<IRegisteredTask> task;
  ComPtr<ITaskDefinition> definition;
  BSTR slash = ::SysAllocString(L"\\");
  BSTR taskName = ::SysAllocString(name.c_str());
  if (SUCCEEDED(::CoCreateInstance(__uuidof(TaskScheduler), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&service))) &&
      SUCCEEDED(service->Connect(none, none, none, none)) && SUCCEEDED(service->GetFolder(slash, &root)) &&
      SUCCEEDED(root->GetTask(taskName, &task))) {
    task->get_Definition(&definition);
  }
  ::SysFreeString(slash);
  ::SysFreeString(taskName);
  return definition;
}

TEST(LogonTask, RegisteredReadBackAndRemoved) {
  Com com;
  const std::string name = "Tavrel logon task test";
  std::unique_ptr<LogonTask> task = CreateSystemLogonTask(name);
  task->Remove();  // what an earlier run may have left
  std::string command = "before";
  EXPECT_EQ(task->Find(command), TaskNotFound);
  EXPECT_EQ(command, "");
  EXPECT_FALSE(AutostartIsOn(*task));

  // On twice: the second replaces the first (a plain create would find the name taken).
  ASSERT_EQ(task->Register(), TaskOk);
  ASSERT_EQ(task->Register(), TaskOk);
  EXPECT_EQ(task->Find(command), TaskOk);
  ComPtr<ITaskDefinition> definition = RegisteredDefinition(Widen(name));
  ASSERT_TRUE(definition);
  // The task starts this test program, as this program's path says it.
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_TRUE(StartsThisProgram(Narrow(self), task->ProgramPath())) << task->ProgramPath();
  if (!command.empty()) {
    EXPECT_TRUE(StartsThisProgram(command, task->ProgramPath())) << command;
    EXPECT_TRUE(AutostartIsOn(*task));
  } else {
    // Wine may keep the task's Exec element without its command: then it starts no program we know.
    EXPECT_EQ(ReadAutostartState(*task), AutostartState::OtherCopy);
  }

  ComPtr<ITaskSettings> settings;
  ASSERT_TRUE(SUCCEEDED(definition->get_Settings(&settings)));
  BSTR limit = nullptr;
  settings->get_ExecutionTimeLimit(&limit);
  EXPECT_STREQ(limit, L"PT0S");
  ::SysFreeString(limit);
  VARIANT_BOOL disallowOnBatteries = VARIANT_TRUE, stopOnBatteries = VARIANT_TRUE;
  settings->get_DisallowStartIfOnBatteries(&disallowOnBatteries);
  settings->get_StopIfGoingOnBatteries(&stopOnBatteries);
  EXPECT_EQ(disallowOnBatteries, VARIANT_FALSE);
  EXPECT_EQ(stopOnBatteries, VARIANT_FALSE);
  TASK_INSTANCES_POLICY instances = TASK_INSTANCES_PARALLEL;
  settings->get_MultipleInstances(&instances);
  EXPECT_EQ(instances, TASK_INSTANCES_IGNORE_NEW);
  int priority = 7;
  settings->get_Priority(&priority);
  EXPECT_EQ(priority, 4) << "normal priority; the default 7 runs below normal";

  // Off twice: gone, and the second finds nothing to remove, which the command takes as done.
  EXPECT_EQ(task->Remove(), TaskOk);
  EXPECT_EQ(task->Find(command), TaskNotFound);
  EXPECT_EQ(task->Remove(), TaskNotFound);
  EXPECT_EQ(SetAutostart(*task, false).exitCode, 0);
  EXPECT_FALSE(RegisteredDefinition(Widen(name)));
}

}  // namespace
}  // namespace tavrel
