// tavreld's start: the settings file, the support log, the status for systemd, the link side
// and the power watch; then nothing but a wait for SIGTERM or SIGINT, and the orderly stop.
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "check/LastLink.h"
#include "check/LinuxCheck.h"
#include "diag/LoggedStatusPanel.h"
#include "diag/SupportLogStart.h"
#include "diag/SystemFacts.h"
#include "linux/DaemonOptions.h"
#include "linux/DaemonSystem.h"
#include "linux/ServiceStatus.h"
#include "linux/SettingsLocation.h"
#include "linux/TavrelDaemon.h"
#include "res/version.h"
#include "settings/AppConfig.h"
#include "settings/DefaultSettings.h"

namespace tavrel {
namespace {

// The bounded wait at exit for the support log to write what is queued.
constexpr int SupportLogStopMs = 2000;

// "--check": the report on standard output beside a running service, which is asked nothing;
// nothing is written, not even the default settings file.
int RunCheck() {
  const std::string iniPath = LinuxSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!iniPath.empty()) {
    UseLanguage(ChooseLanguage(ReadLanguage(*CreateSettingsStore(iniPath)), DisplayLanguageIsJapanese()).language);
  }
  const std::vector<CheckLine> lines = CheckThisLinuxPc(iniPath);
  std::fputs(FormatCheckReport(lines).c_str(), stdout);
  return std::fflush(stdout) == 0 ? CheckExitCode(lines) : 2;
}

int Run(const DaemonOptions& options) {
  // The signals that end the service are taken by this thread alone, in sigwait; every thread
  // started from here inherits the mask. A peer gone mid-send is a lost link, not a signal.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  SharedFlags flags;
  Ticks ticks;
  std::unique_ptr<ServiceNotifier> notifier = CreateSystemdNotifier();
  ServiceStatusPanel panel(*notifier, flags);

  std::string iniPath = LinuxSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (iniPath.empty()) {
    panel.Note(Text(TextId::DaemonNoSettingsFolder));
  } else {
    UseLanguage(ChooseLanguage(ReadLanguage(*CreateSettingsStore(iniPath)), DisplayLanguageIsJapanese()).language);
    CreateSettingsFolder(iniPath);
    if (EnsureDefaultSettingsFile(*CreateSettingsFileAccess(), iniPath, LoadDefaultSettingsText()) ==
        DefaultSettingsResult::Written) {
      panel.Note(FormatText(TextId::DaemonWroteSettings, iniPath.c_str()));
    }
  }
  std::unique_ptr<SettingsStore> settings = CreateSettingsStore(iniPath);
  AppConfig config = ReadAppConfig(*settings);
  int rfcommChannel = ReadRfcommChannel(*settings);

  std::unique_ptr<SupportLogFile> log =
      StartSupportLog(iniPath, config, ReadSystemFacts(), CreateLogClock(), CreateLogFile());
  WriteLogLine(log.get(), "settings: [config] rfcomm_channel=%d", rfcommChannel);
  std::unique_ptr<LoggedStatusPanel> logged = log ? std::make_unique<LoggedStatusPanel>(panel, *log) : nullptr;
  StatusPanel& status = logged ? static_cast<StatusPanel&>(*logged) : panel;

  bool clean = true;
  {
    DaemonChoices choices{options.linkTcpPort, rfcommChannel, ReadBtAuthenticate(*settings) > 0};
    TavrelDaemon daemon(CreateDaemonSystem(choices, panel, status, ticks, log.get()), flags, ticks, status, log.get(),
                        [&panel](const std::string& notice) { panel.SetPortNotice(notice); });
    daemon.RecordLastLink(LastLinkPath(iniPath));
    daemon.Start(*settings);
    // Started: the car unit, bluetoothd and the adapter may come later; their state is STATUS=.
    panel.SetReady();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    notifier->Notify("STOPPING=1");
    panel.Note(FormatText(TextId::DaemonStopping, signal == SIGINT ? "SIGINT" : "SIGTERM"));
    WriteLogLine(log.get(), "tavreld stops (%s)", signal == SIGINT ? "SIGINT" : "SIGTERM");
    clean = daemon.Stop();
    if (!clean) {
      // A thread that did not end in its bound may still use the parts: leave them to the exit.
      panel.Note(Text(TextId::DaemonThreadLate));
      WriteLogLine(log.get(), "tavreld ends, a thread did not end in time");
      if (log) log->Stop(SupportLogStopMs);
      std::fflush(nullptr);
      std::_Exit(0);
    }
  }
  if (log) {
    log->Write("tavreld ends");
    log->Stop(SupportLogStopMs);
  }
  return 0;
}

}  // namespace
}  // namespace tavrel

int main(int argc, char** argv) {
  // The locale's language until the settings file is read.
  tavrel::UseLanguage(tavrel::ChooseLanguage("auto", tavrel::DisplayLanguageIsJapanese()).language);
  tavrel::DaemonOptions options = tavrel::ParseDaemonOptions(std::vector<std::string>(argv, argv + argc));
  if (options.help) {
    std::fputs(tavrel::TextFormat(tavrel::TextId::DaemonUsage), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tavreld %s\n", TAVREL_VERSION_TEXT);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "tavreld: %s\n%s", options.error.c_str(), tavrel::TextFormat(tavrel::TextId::DaemonUsage));
    return 2;
  }
  if (options.check) return tavrel::RunCheck();
  return tavrel::Run(options);
}
