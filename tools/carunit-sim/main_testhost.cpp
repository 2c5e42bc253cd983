// carunit-testhost: the link's real ConnectionWorker behind a loopback listener (the tests'
// WorkerHost), so that carunit-sim can be tried as a program (also as an .exe under Wine).
// Prints what the link shows and what dispatch hands on.
//   carunit-testhost PORTFILE [--tick-ms N] [--connections N]
// Listens on 127.0.0.1 at any free port, writes the port number to PORTFILE, and serves
// connections one after another, ending after N of them (default 1).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "link/LinkFrames.h"
#include "tools/carunit-sim/FrameEncoder.h"
#include "tools/carunit-sim/testing/WorkerHost.h"

namespace {

using namespace tavrel;
std::mutex printMutex;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(printMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class PrintingPanel : public StatusPanel {
 public:
  void SetText(StatusControl control, std::string_view text) override {
    Print("status " + std::to_string(static_cast<int>(control)) + " " + std::string(text));
  }
  void ShowResumeButton() override {}
  bool IsWindowVisible() override { return true; }
};

// Prints each command; answers the 100th back hold report with the long-press frame, the
// one reaction of the button handling that the car unit can see.
class PrintingSink : public CommandSink {
 public:
  void VehicleData(const std::uint8_t* body) override { Show("VehicleData", body, 85); }
  void ButtonCommand(const std::uint8_t* body, int length, FrameSender& link) override {
    Show("ButtonCommand", body, length);
    if (length == 4 && body[1] == 2 && body[2] == 2) {
      if (body[3] == 2 && ++backHolds == 100) link.SendFrame(LongPressFrame, sizeof LongPressFrame);
      if (body[3] != 2) backHolds = 0;
    }
  }
  void TouchCommand(const std::uint8_t* body, int length) override { Show("TouchCommand", body, length); }
  void MediaCommand(const std::uint8_t* body) override { Show("MediaCommand", body, 3); }
  void RefreshDetailText() override {}
  void LinkEnded() override {}

 private:
  void Show(const char* name, const std::uint8_t* body, int length) {
    Print(std::string("command ") + name + " " + sim::HexBytes({body, static_cast<std::size_t>(length)}));
  }
  int backHolds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: carunit-testhost PORTFILE [--tick-ms N] [--connections N]\n");
    return 2;
  }
  int tickMs = 100, connections = 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--tick-ms"))
      tickMs = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--connections"))
      connections = std::atoi(argv[i + 1]);
  }
  if (tickMs < 1 || connections < 1 || !SocketStartup()) return 2;
  PrintingPanel status;
  PrintingSink sink;
  sim::testing::WorkerHost host(tickMs, &status, &sink, Print);
  if (!host.Listening()) return 3;
  if (FILE* f = std::fopen(argv[1], "w")) {
    std::fprintf(f, "%u\n", host.port);
    std::fclose(f);
  } else {
    return 2;
  }
  // The shell that starts it bounds its run.
  while (!host.WaitForConnections(connections)) {
  }
  host.Stop();
  SocketCleanup();
  return 0;
}
