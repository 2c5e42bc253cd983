// /dev/uinput: one file descriptor per virtual device, set up with the UI_* requests.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "input/Uinput.h"

namespace tavrel {
namespace {

constexpr const char* UinputPath = "/dev/uinput";

class FileUinputDevice final : public UinputDevice {
 public:
  explicit FileUinputDevice(int fd) : fd_(fd) {}
  ~FileUinputDevice() override {
    ::ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
  }
  void Write(const input_event* events, int count) override {
    // Results are not acted upon, as with Windows' injection.
    ssize_t ignored = ::write(fd_, events, sizeof(input_event) * static_cast<size_t>(count));
    (void)ignored;
  }

 private:
  int fd_;
};

class FileUinputSystem final : public UinputSystem {
 public:
  std::unique_ptr<UinputDevice> Create(const UinputSetup& setup, std::string& error) override {
    int fd = ::open(UinputPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = std::string(UinputPath) + ": " + std::strerror(errno);
      return nullptr;
    }
    bool ok = true;
    if (!setup.keys.empty()) ok = ok && ::ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0;
    for (std::uint16_t key : setup.keys) ok = ok && ::ioctl(fd, UI_SET_KEYBIT, key) == 0;
    if (!setup.axes.empty()) ok = ok && ::ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0;
    for (const UinputAxis& axis : setup.axes) {
      uinput_abs_setup abs{};
      abs.code = axis.code;
      abs.absinfo.minimum = axis.minimum;
      abs.absinfo.maximum = axis.maximum;
      abs.absinfo.resolution = axis.resolution;
      ok = ok && ::ioctl(fd, UI_SET_ABSBIT, axis.code) == 0 && ::ioctl(fd, UI_ABS_SETUP, &abs) == 0;
    }
    for (std::uint16_t property : setup.properties) ok = ok && ::ioctl(fd, UI_SET_PROPBIT, property) == 0;
    uinput_setup device{};
    device.id.bustype = BUS_VIRTUAL;
    device.id.vendor = 0x7461;  // "ta"
    device.id.product = setup.axes.empty() ? 1 : 2;
    std::strncpy(device.name, setup.name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
    ok = ok && ::ioctl(fd, UI_DEV_SETUP, &device) == 0 && ::ioctl(fd, UI_DEV_CREATE) == 0;
    if (!ok) {
      error = std::string(UinputPath) + ": " + std::strerror(errno);
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<FileUinputDevice>(fd);
  }
};

}  // namespace

std::unique_ptr<UinputSystem> CreateUinputSystem() { return std::make_unique<FileUinputSystem>(); }

}  // namespace tavrel
