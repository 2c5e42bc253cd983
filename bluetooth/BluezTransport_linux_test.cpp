#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/TempFolder.h"
#include "bluetooth/BluezTransport.h"

extern char** environ;

namespace tavrel {
namespace {

TEST(BluezTransport, BluetoothAddressText) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t address;
  } cases[] = {
      {"00:11:22:33:44:55", true, 0x001122334455},
      {"AA:bb:CC:dd:EE:ff", true, 0xAABBCCDDEEFF},
      {"00:11:22:33:44", false, 0},
      {"00:11:22:33:44:55:66", false, 0},
      {"00-11-22-33-44-55", false, 0},
      {"0G:11:22:33:44:55", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t address = 7;
    EXPECT_EQ(ParseBluetoothAddress(c.text, address), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(address, c.address) << c.text;
    }
  }
}

// A bus of the test's own (dbus-daemon with the session configuration) as the system bus,
// with no org.bluez on it.
class PrivateBus {
 public:
  PrivateBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string address = "--address=unix:path=" + (folder_.Path() / "bus").string();
    const char* argv[] = {"dbus-daemon",       "--session",     "--nofork", "--nopidfile",
                          "--print-address=1", address.c_str(), nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char line[512] = {};
    FILE* read = ::fdopen(out[0], "r");
    if (read && std::fgets(line, sizeof line, read)) address_ = std::string(line, std::strcspn(line, "\n"));
    if (read) std::fclose(read);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Address() const { return address_; }

 private:
  testing::TempFolder folder_;
  pid_t pid_ = -1;
  std::string address_;
};

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The host retries a failed start after its rest and releases only what a started cycle
// opened: a start that fails must close its own bus connection, or each retry leaks one.
TEST(BluezTransport, AFailedStartLeavesNothingOpenAcrossRetries) {
  PrivateBus bus;
  ASSERT_FALSE(bus.Address().empty()) << "no dbus-daemon";
  const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  std::string saved = before ? before : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
  testing::RecordingStatusPanel status;
  std::unique_ptr<HostTransport> transport = CreateBluezTransport(5, true, status, nullptr);
  ASSERT_FALSE(transport->Startup());  // the first may set up what lasts (sd-bus's own state)
  const int open = OpenDescriptors();
  for (int retry = 0; retry < 5; ++retry) {
    EXPECT_FALSE(transport->Startup());
    EXPECT_EQ(transport->LastError(), ENOENT);
  }
  EXPECT_EQ(OpenDescriptors(), open);
  transport.reset();
  if (before) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

}  // namespace
}  // namespace tavrel
