// input-probe: drives the real injectors with the Windows outputs, for the keyhook test.
//
//   input-probe.exe touch   touch commands with whatever touch injection the system has;
//                           prints the target and "touch done" if the program kept running
//   input-probe.exe keys    home press; menu press and release; home twice; media play/pause
//                           (the keys go out through SendInput); prints "keys done"
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include <windows.h>

#include "input/KeyInjector.h"
#include "input/TouchInjector.h"

namespace {

using tavrel::FrameSender;

class PrintingFrameSender final : public FrameSender {
 public:
  int SendFrame(const std::uint8_t*, int length) override {
    std::printf("frame of %d bytes\n", length);
    return length;
  }
};

template <std::size_t N>
void Button(tavrel::KeyInjector& keys, FrameSender& link, const std::uint8_t (&body)[N]) {
  keys.HandleButtonCommand(body, static_cast<int>(N) - 1, link);  // last byte: checksum
}

int Touch(tavrel::TouchInjector& touch) {
  touch.InitInputInjection(GetConsoleWindow(), tavrel::DefaultMenuChordCode, tavrel::DefaultBackChordCode);
  std::printf("target %ld %ld %ld %ld\n", static_cast<long>(touch.TargetLeft()), static_cast<long>(touch.TargetTop()),
              static_cast<long>(touch.TargetWidth()), static_cast<long>(touch.TargetHeight()));
  const std::uint8_t down[] = {0x43, 0, 0, 100, 1, 0, 0x40, 0, 0x40, 0};
  const std::uint8_t two[] = {0x43, 0, 0, 100, 2, 0, 0x40, 0, 0x40, 0, 0, 0x50, 0, 0x50, 0};
  const std::uint8_t up[] = {0x43, 0, 0, 100, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  touch.HandleTouchCommand(down, sizeof down);
  touch.HandleTouchCommand(two, sizeof two);
  touch.HandleTouchCommand(down, sizeof down);
  touch.HandleTouchCommand(up, sizeof up);
  std::printf("contacts %d\n", touch.ContactCount());
  std::printf("touch done\n");
  return touch.ContactCount() == 0 ? 0 : 1;
}

int Keys(tavrel::KeyInjector& keys) {
  PrintingFrameSender link;
  const std::uint8_t home[] = {0x41, 0x00, 0x01, 0x40};
  const std::uint8_t menuPress[] = {0x41, 0x02, 0x01, 0x01, 0x43};
  const std::uint8_t menuRelease[] = {0x41, 0x02, 0x01, 0xFF, 0xBD};
  const std::uint8_t playPause[] = {0x51, 0x00, 0x00, 0x51};
  Button(keys, link, home);         // Windows-key tap
  Button(keys, link, menuPress);    // nothing yet
  Button(keys, link, menuRelease);  // the menu chord
  Button(keys, link, home);         // right after a chord: no tap
  Button(keys, link, home);         // Windows-key tap
  keys.HandleMediaCommand(playPause);
  std::printf("keys done\n");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: input-probe touch|keys\n");
    return 2;
  }
  auto keyOutput = tavrel::CreateKeyOutput();
  auto touchOutput = tavrel::CreateTouchOutput();
  auto monitors = tavrel::CreateMonitorLookup();
  tavrel::ButtonState buttons;
  tavrel::TouchReport report;
  tavrel::KeyInjector keys(*keyOutput, buttons);
  tavrel::TouchInjector touch(*touchOutput, *monitors, keys, report);

  int rc = 2;
  if (std::wcscmp(argv[1], L"touch") == 0) rc = Touch(touch);
  if (std::wcscmp(argv[1], L"keys") == 0) rc = Keys(keys);
  std::fflush(stdout);
  return rc;
}
