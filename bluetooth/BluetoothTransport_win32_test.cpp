// The Windows Bluetooth transport on a machine without the car unit (Wine has no Bluetooth
// stack at all): the search finds nothing, and the host shows the socket failure text and
// tries again after a rest, or, where a radio exists, gets as far as registering its service
// record.
#include "bluetooth/BluetoothTransport_win32.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/RecordingStatusPanel.h"
#include "base/testing/WaitUntil.h"
#include "bluetooth/RfcommHost.h"
#include "bluetooth/testing/FakeWorkers.h"

namespace tavrel {
namespace {

// The real transport, except that the car unit counts as found.
class FoundCarUnit : public HostTransport {
 public:
  explicit FoundCarUnit(HostTransport& real) : real_(real) {}
  bool FindCarUnit(CarUnit& carUnit) override {
    carUnit = CarUnit{"SPH-DA0123", 1};
    return true;
  }
  bool FindCarUnitAt(std::uint64_t address, CarUnit& carUnit) override { return real_.FindCarUnitAt(address, carUnit); }
  bool Startup() override { return real_.Startup(); }
  bool OpenSocket() override { return real_.OpenSocket(); }
  bool CheckProtocol() override { return real_.CheckProtocol(); }
  bool Bind() override { return real_.Bind(); }
  bool QueryLocalAddress(HostAddress& local) override { return real_.QueryLocalAddress(local); }
  bool Listen(int backlog) override { return real_.Listen(backlog); }
  bool RegisterService() override { return real_.RegisterService(); }
  int WaitReadable(int timeoutMs) override { return real_.WaitReadable(timeoutMs); }
  SocketHandle Accept(HostAddress& peer) override { return real_.Accept(peer); }
  int LastError() override { return real_.LastError(); }
  void CloseConnection(SocketHandle connection) override { real_.CloseConnection(connection); }
  void DeleteService() override { real_.DeleteService(); }
  void CloseListener() override { real_.CloseListener(); }
  void Cleanup() override { real_.Cleanup(); }

 private:
  HostTransport& real_;
};

TEST(BluetoothTransport, WithoutABluetoothStackTheHostShowsTheSocketFailureAndTriesAgain) {
  auto real = CreateBluetoothTransport();
  CarUnit carUnit;
  if (real->FindCarUnit(carUnit)) GTEST_SKIP() << "a car unit is paired with this machine";

  FoundCarUnit transport(*real);
  SharedFlags flags;
  flags.hostRunning = 1;
  testing::RecordingStatusPanel status;
  Ticks ticks{5};
  testing::EventLog log;
  testing::FakeHandsFree handsFree(log);
  testing::WorkerScript worker;
  HostEnvironment env{flags, status, ticks, transport, handsFree, testing::FakeWorkerStarter(worker, flags, log), {}};
  const std::string preparing = "rfcomm ホスト:\tホストの準備中...";
  const std::string registered = "rfcomm ホスト:\t車載器からの接続待ち...";
  auto host = std::async(std::launch::async, [&] { RunRfcommHost(env); });
  // Either the socket layer fails and the host prepares again after its rest, or a radio
  // exists and the service gets registered.
  auto settled = [&] {
    std::vector<std::string> texts = status.Texts(StatusControl::HostLine);
    return std::count(texts.begin(), texts.end(), preparing) >= 3 ||
           std::count(texts.begin(), texts.end(), registered) >= 1;
  };
  testing::WaitUntil(settled, 20000);
  flags.hostRunning = 0;
  ASSERT_EQ(host.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the host must end when closed";

  std::vector<std::string> texts = status.Texts(StatusControl::HostLine);
  ASSERT_GE(texts.size(), 2u);
  if (texts[1] != registered) {
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{preparing, "rfcomm ホスト:\tBluetooth socketを利用できません", preparing,
                                        "rfcomm ホスト:\tBluetooth socketを利用できません", preparing}));
  }
}

// The paused host's look at the car unit's record, through stand-ins for the radio search and
// BluetoothGetDeviceInfo: each radio is asked for the record at the car unit's address, every
// radio handle is closed, and any radio with a connected record counts.
struct Radio {
  DWORD answer;  // BluetoothGetDeviceInfo's result
  BOOL connected;
};
std::vector<Radio> radios;
std::vector<std::string> radioCalls;
std::size_t nextRadio = 0;

HANDLE RadioHandle(std::size_t i) { return reinterpret_cast<HANDLE>(0x100 + i); }
HBLUETOOTH_RADIO_FIND WINAPI StandInFirstRadio(BLUETOOTH_FIND_RADIO_PARAMS* params, HANDLE* radio) {
  radioCalls.push_back("BluetoothFindFirstRadio " + std::to_string(params->dwSize));
  if (radios.empty()) return nullptr;
  nextRadio = 1;
  *radio = RadioHandle(0);
  return reinterpret_cast<HBLUETOOTH_RADIO_FIND>(0x55);
}
WINBOOL WINAPI StandInNextRadio(HBLUETOOTH_RADIO_FIND, HANDLE* radio) {
  if (nextRadio >= radios.size()) return FALSE;
  *radio = RadioHandle(nextRadio++);
  return TRUE;
}
WINBOOL WINAPI StandInRadioClose(HBLUETOOTH_RADIO_FIND find) {
  radioCalls.push_back(find == reinterpret_cast<HBLUETOOTH_RADIO_FIND>(0x55) ? "BluetoothFindRadioClose"
                                                                             : "BluetoothFindRadioClose ?");
  return TRUE;
}
DWORD WINAPI StandInDeviceInfo(HANDLE radio, BLUETOOTH_DEVICE_INFO* info) {
  const std::size_t i = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(radio) - 0x100);
  char text[96];
  std::snprintf(text, sizeof text, "BluetoothGetDeviceInfo radio %zu size %lu address %012llx", i, info->dwSize,
                static_cast<unsigned long long>(info->Address.ullLong));
  radioCalls.push_back(text);
  info->fConnected = radios[i].connected;
  return radios[i].answer;
}
WINBOOL WINAPI StandInCloseHandle(HANDLE radio) {
  radioCalls.push_back("CloseHandle radio " +
                       std::to_string(static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(radio) - 0x100)));
  return TRUE;
}

TEST(BluetoothTransport, ThePausedHostReadsTheCarUnitsRecordOnEveryRadio) {
  RfcommCalls calls;
  calls.findFirstRadio = StandInFirstRadio;
  calls.findNextRadio = StandInNextRadio;
  calls.findRadioClose = StandInRadioClose;
  calls.getDeviceInfo = StandInDeviceInfo;
  calls.closeHandle = StandInCloseHandle;
  const std::string info0 =
      "BluetoothGetDeviceInfo radio 0 size " + std::to_string(sizeof(BLUETOOTH_DEVICE_INFO)) + " address 00aabbccddee";
  const std::string info1 =
      "BluetoothGetDeviceInfo radio 1 size " + std::to_string(sizeof(BLUETOOTH_DEVICE_INFO)) + " address 00aabbccddee";
  const std::string first = "BluetoothFindFirstRadio " + std::to_string(sizeof(BLUETOOTH_FIND_RADIO_PARAMS));
  struct Case {
    const char* name;
    std::vector<Radio> radios;
    std::optional<bool> connected;
    std::vector<std::string> calls;
  } cases[] = {
      {"no radio", {}, std::nullopt, {first}},
      {"not connected",
       {{ERROR_SUCCESS, FALSE}},
       false,
       {first, info0, "CloseHandle radio 0", "BluetoothFindRadioClose"}},
      {"connected", {{ERROR_SUCCESS, TRUE}}, true, {first, info0, "CloseHandle radio 0", "BluetoothFindRadioClose"}},
      // A record the first radio does not have says nothing: the second one's counts.
      {"connected on the second radio",
       {{ERROR_NOT_FOUND, FALSE}, {ERROR_SUCCESS, TRUE}},
       true,
       {first, info0, "CloseHandle radio 0", info1, "CloseHandle radio 1", "BluetoothFindRadioClose"}},
      {"no record",
       {{ERROR_NOT_FOUND, TRUE}},
       std::nullopt,
       {first, info0, "CloseHandle radio 0", "BluetoothFindRadioClose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    radios = c.radios;
    radioCalls.clear();
    auto transport = CreateBluetoothTransport(true, calls);
    EXPECT_EQ(transport->CarUnitConnected(CarUnit{"SPH-DA0123", 0x00AABBCCDDEEull}), c.connected);
    EXPECT_EQ(radioCalls, c.calls);
  }
}

}  // namespace
}  // namespace tavrel
