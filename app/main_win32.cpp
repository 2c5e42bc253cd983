// The program's start: the application object, which carries out an autostart command, or
// fixes the settings file and runs the main dialog. Windows only.
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "app/CommandLine.h"
#include "app/MainDlg_win32.h"
#include "app/QuitCommand_win32.h"
#include "app/SingleInstance_win32.h"
#include "autostart/AutostartCommand.h"
#include "autostart/LogonTaskXml.h"
#include "base/SystemLibrary_win32.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "check/CheckCommand.h"
#include "check/CheckTexts.h"
#include "check/WindowsCheck.h"
#include "diag/SupportLogStart.h"
#include "settings/DefaultSettings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"

namespace tavrel {
namespace {

// The bounded wait at exit for the support log to write what is queued.
constexpr int SupportLogStopMs = 2000;

std::vector<std::string> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* argv = ::CommandLineToArgvW(commandLine, &count)) {
    for (int i = 0; i < count; i++) args.push_back(Narrow(argv[i]));
    ::LocalFree(argv);
  }
  return args;
}

// Whether a message box would reach a user: not in session 0 or a service's hidden window
// station, as when an installer runs "--autostart off" with its own rights, where a message
// box would wait for ever for an OK no one can give.
bool UserCanSeeMessages() {
  USEROBJECTFLAGS flags = {};
  HWINSTA station = ::GetProcessWindowStation();
  return station && ::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) &&
         (flags.dwFlags & WSF_VISIBLE);
}

// What a start asks of the copy that runs already: its settings window, its check window, or
// itself.
WPARAM StartRequest(const StartOptions& options) {
  if (options.openSettings) return ShowSettingsRequest;
  return options.openCheck ? ShowCheckRequest : ShowWindowRequest;
}

class CTavrel_host_winApp {
 public:
  CTavrel_host_winApp(HINSTANCE instance, StartOptions options) : instance_(instance), options_(options) {}

  // Start-up, once, on the user-interface thread: common controls; then either the autostart
  // command alone (no restart registration, no settings file, no window), or, when another
  // copy runs on this PC, its window brought to the front or, in another session, a message
  // box (nothing written, no thread),
  // or the restart registration, the settings file's path, the default settings file, the
  // support log when the settings ask for it, and the main dialog run modally. Returns FALSE:
  // the program ends when the command or the dialog has ended.
  BOOL InitInstance() {
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The display language's texts for the commands, which read no settings file; the
    // settings file's choice once it is known.
    UseLanguage(ChooseLanguage("auto", DisplayLanguageIsJapanese()).language);
    if (options_.quit) {
      exitCode_ = QuitRunningCopies();
      return FALSE;
    }
    if (options_.autostart != AutostartRequest::None) {
      AutostartOutcome outcome = RunAutostartCommand(options_.autostart, *CreateLogonTask(LogonTaskName));
      if (!outcome.message.empty() && UserCanSeeMessages()) {
        UINT icon = outcome.exitCode == 1 ? MB_ICONERROR : MB_ICONWARNING;
        ::MessageBoxW(nullptr, Widen(outcome.message).c_str(), L"Tavrel", MB_OK | icon);
      }
      exitCode_ = outcome.exitCode;
      return FALSE;
    }
    if (options_.check && !options_.openCheck) {
      exitCode_ = RunCheckCommand();
      return FALSE;
    }
    if (DeferToOtherCopy(StartRequest(options_))) return FALSE;
    // Restart only: after an update or a hang Windows may start the program again.
    RegisterApplicationRestart(L"", 0);

    std::string iniPath = ChooseSettingsPath(*CreateSettingsFolders());
    UseLanguage(ChooseLanguage(ReadLanguage(*CreateSettingsStore(iniPath)), DisplayLanguageIsJapanese()).language);
    EnsureDefaultSettingsFile(*CreateSettingsFileAccess(), iniPath, LoadDefaultSettingsText());

    // Never freed: a thread that ends late may still write to it.
    SupportLogFile* log = StartSupportLog(iniPath, ReadAppConfig(*CreateSettingsStore(iniPath)), ReadSystemFacts(),
                                          CreateLogClock(), CreateLogFile())
                              .release();
    if (log) {
      // The Task Scheduler may take its time: the start does not wait for it.
      std::thread([log] {
        for (const std::string& line : ProgramPlaceLogLines(*CreateLogonTask(LogonTaskName))) log->Write(line);
      }).detach();
    }

    int result = RunMainDialog(instance_, iniPath, options_, log);
    if (log) {
      log->Write(result == MainDialogRestart ? "Tavrel restarts" : "Tavrel ends");
      log->Stop(SupportLogStopMs);
    }
    if (result == MainDialogRestart) StartAgain();
    return FALSE;
  }

  // "--check --out FILE": the report into the file, no window, nothing claimed or started; the
  // exit code says whether any line is NG (1), or that no report was written (2): "--out"
  // without a file is a wrong command line.
  int RunCheckCommand() {
    std::unique_ptr<SettingsFileSteps> files = CreateSettingsFileSteps();
    int code = CheckNotWritten;
    const bool usage = options_.checkOutMissing || options_.checkOut.empty();
    if (!usage) {
      const std::string iniPath = ChooseSettingsPath(*CreateSettingsFolders());
      UseLanguage(ChooseLanguage(ReadLanguage(*CreateSettingsStore(iniPath)), DisplayLanguageIsJapanese()).language);
      code =
          WriteCheckReport(*files, options_.checkOut, CheckThisPc(iniPath, RunningCopy{AnyCopyRuns(), std::nullopt}));
    }
    if (code == CheckNotWritten && UserCanSeeMessages()) {
      const std::string text =
          usage ? CheckText(TextId::CheckUsage) : CheckText(TextId::CheckReportNotWritten, {options_.checkOut});
      ::MessageBoxW(nullptr, Widen(text).c_str(), L"Tavrel", MB_OK | MB_ICONERROR);
    }
    return code;
  }

  // The settings window's restart: everything has stopped; a new copy starts with the same
  // arguments, less those that opened the settings or the check window.
  static void StartAgain() {
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    std::vector<std::string> args = SplitCommandLine(::GetCommandLineW());
    for (std::size_t i = 1; i < args.size(); i++) {
      if (args[i] != "--settings" && args[i] != "--check") commandLine += L" \"" + Widen(args[i]) + L"\"";
    }
    ReleaseOnlyCopy();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (::CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process)) {
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
  }

  // The process's exit code once InitInstance has returned: the autostart command's, else 0.
  int ExitInstance() const { return exitCode_; }

 private:
  HINSTANCE instance_;
  StartOptions options_;
  int exitCode_ = 0;
};

}  // namespace
}  // namespace tavrel

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // First of all: no DLL from the program's folder, which may be writable.
  tavrel::RestrictDllSearchToSystem32();
  static tavrel::CTavrel_host_winApp theApp(instance,
                                            tavrel::ParseCommandLine(tavrel::SplitCommandLine(::GetCommandLineW())));
  theApp.InitInstance();
  return theApp.ExitInstance();
}
