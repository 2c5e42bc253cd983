#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

#include "base/Texts.h"
#include "bluetooth/BluezTransport.h"

namespace tavrel {
namespace {

constexpr const char* Bluez = "org.bluez";
constexpr std::uint64_t CallTimeoutUsec = 1000000;  // a property call that takes longer is refused

struct DeviceProperties {
  std::string name;
  std::string alias;
  std::string address;
  bool paired = false;
  bool trusted = false;
  bool powered = false;  // an adapter's
};

// One a{sv} of org.bluez.Device1; false when the message does not have that shape.
bool ReadDeviceProperties(sd_bus_message* m, DeviceProperties& device) {
  if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
  int r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return false;
    std::string_view k = key;
    std::string* text = k == "Name"      ? &device.name
                        : k == "Alias"   ? &device.alias
                        : k == "Address" ? &device.address
                                         : nullptr;
    if (text) {
      const char* value = nullptr;
      if (sd_bus_message_read(m, "v", "s", &value) < 0) return false;
      *text = value;
    } else if (k == "Paired" || k == "Trusted" || k == "Powered") {
      int value = 0;
      if (sd_bus_message_read(m, "v", "b", &value) < 0) return false;
      (k == "Paired" ? device.paired : k == "Trusted" ? device.trusted : device.powered) = value != 0;
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return false;
    }
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return r == 0 && sd_bus_message_exit_container(m) >= 0;
}

// The name a device goes by: its own, or the alias when it sent none.
const std::string& DeviceName(const DeviceProperties& d) { return d.name.empty() ? d.alias : d.name; }

bool IsCarUnitDevice(const DeviceProperties& d, std::uint64_t& address) {
  return d.paired && IsCarUnitName(DeviceName(d)) && ParseBluetoothAddress(d.address, address);
}

// Walks ObjectManager.GetManagedObjects' reply: each org.bluez.Device1 and org.bluez.Adapter1
// with its properties, until visit returns true. False for a reply of another shape.
bool WalkManagedObjects(
    sd_bus_message* m, const std::function<bool(std::string_view path, bool adapter, const DeviceProperties&)>& visit) {
  if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") <= 0) return false;
  while (sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0 || sd_bus_message_enter_container(m, 'a', "{sa{sv}}") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
      const char* interface = nullptr;
      if (sd_bus_message_read(m, "s", &interface) < 0) return false;
      const bool device = std::string_view(interface) == "org.bluez.Device1";
      const bool adapter = std::string_view(interface) == "org.bluez.Adapter1";
      if (device || adapter) {
        DeviceProperties properties;
        if (!ReadDeviceProperties(m, properties)) return false;
        if (visit(path, adapter, properties)) return true;
      } else if (sd_bus_message_skip(m, "a{sv}") < 0) {
        return false;
      }
      if (sd_bus_message_exit_container(m) < 0) return false;
    }
    if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return false;
  }
  return true;
}

// GetManagedObjects of bluetoothd on the system bus, walked; false when it could not be asked.
bool ListManagedObjects(const std::function<bool(std::string_view, bool, const DeviceProperties&)>& visit) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool asked = sd_bus_call_method(bus, Bluez, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", &error,
                                  &reply, "") >= 0;
  if (asked) WalkManagedObjects(reply, visit);
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return asked;
}

// The device's address from its object path (/org/bluez/hci0/dev_AA_BB_...), for the refused
// text of a device bluetoothd does not describe; 0 when the path has none.
std::uint64_t AddressFromPath(std::string_view path) {
  std::size_t at = path.rfind("/dev_");
  if (at == std::string_view::npos) return 0;
  std::string text(path.substr(at + 5, 17));
  for (char& c : text) c = c == '_' ? ':' : c;
  std::uint64_t address = 0;
  return ParseBluetoothAddress(text, address) ? address : 0;
}

bool IsConnectedStream(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM &&
         ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

// bluetoothd keeps its own copy of every descriptor it hands over: only a shutdown ends the
// connection, a close alone ends nothing.
void EndDescriptor(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

// Blocking, whatever mode the descriptor came in: the link waits for readiness itself, and a
// send then takes all its bytes.
bool SetBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (!(flags & O_NONBLOCK) || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

// Only bluetoothd's own name: the system bus's other names come and go all the time.
constexpr const char* BluezOwnerMatch =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.bluez'";

std::string Format(const char* format, unsigned high, unsigned low) {
  char text[160];
  std::snprintf(text, sizeof text, format, high, low);
  return text;
}

class BluezTransport final : public HostTransport {
 public:
  BluezTransport(int channel, bool authenticate, StatusPanel& status,
                 std::function<void(const std::string&)> diagnostic)
      : channel_(channel), authenticate_(authenticate), status_(status), diagnostic_(std::move(diagnostic)) {}
  ~BluezTransport() override { Cleanup(); }

  bool FindCarUnit(CarUnit& carUnit) override {
    bool found = false;
    ListManagedObjects([&](std::string_view, bool adapter, const DeviceProperties& properties) {
      std::uint64_t address = 0;
      if (adapter) {
        if (ParseBluetoothAddress(properties.address, address)) adapterAddress_ = address;
        return false;
      }
      if (!IsCarUnitDevice(properties, address)) return false;
      carUnit = CarUnit{DeviceName(properties), address};
      return found = true;
    });
    return found;
  }

  bool FindCarUnitAt(std::uint64_t address, CarUnit& carUnit) override {
    // Only the device just accepted can be asked about: it was checked a moment ago.
    if (!accepted_ || accepted_->address != address) return false;
    carUnit = CarUnit{accepted_->name, address};
    return true;
  }

  bool Startup() override {
    std::lock_guard<std::mutex> lock(mutex_);
    broken_ = released_ = stop_ = false;
    // The host releases only what a cycle that started opened: a failed start closes its
    // bus itself, or every retry would leave a connection behind.
    if (sd_bus_open_system(&bus_) < 0) return FailStart(EIO);
    if (sd_bus_add_match(bus_, nullptr, BluezOwnerMatch, &BluezTransport::OnNameOwnerChanged, this) < 0 ||
        sd_bus_add_object_vtable(bus_, nullptr, std::string(ProfileObjectPath).c_str(), "org.bluez.Profile1",
                                 ProfileVtable, this) < 0) {
      return FailStart(EIO);
    }
    if (!QueryBluezOwner()) return FailStart(ENOENT);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return FailStart(errno);
    pump_ = std::thread([this] { Pump(); });
    return true;
  }

  bool OpenSocket() override { return bus_ != nullptr; }
  bool CheckProtocol() override { return true; }
  bool Bind() override { return true; }
  bool QueryLocalAddress(HostAddress& local) override {
    local = HostAddress{adapterAddress_, channel_};
    return true;
  }
  bool Listen(int) override { return true; }

  bool RegisterService() override {
    std::lock_guard<std::mutex> lock(mutex_);
    sd_bus_message* m = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::string name(TavrelServiceName), uuid(TavrelServiceUuid), path(ProfileObjectPath);
    int r =
        sd_bus_message_new_method_call(bus_, &m, Bluez, "/org/bluez", "org.bluez.ProfileManager1", "RegisterProfile");
    if (r >= 0)
      // No agent is asked: the peer is checked at NewConnection (paired, named as a car unit).
      r = sd_bus_message_append(m, "osa{sv}", path.c_str(), uuid.c_str(), 5, "Name", "s", name.c_str(), "Role", "s",
                                "server", "RequireAuthentication", "b", authenticate_ ? 1 : 0, "RequireAuthorization",
                                "b", 0, "Channel", "q", static_cast<std::uint16_t>(channel_));
    if (r >= 0) r = sd_bus_call(bus_, m, 5 * CallTimeoutUsec, &error, nullptr);
    if (r < 0)
      Diagnostic(std::string("RegisterProfile failed: ") + (error.message ? error.message : "no answer") + "\n");
    sd_bus_error_free(&error);
    sd_bus_message_unref(m);
    Wake();
    registered_ = r >= 0;
    return registered_ ? true : Fail(-r);
  }

  int WaitReadable(int timeoutMs) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (broken_ || released_) return -1;
      if (!pending_.empty()) {
        Pending next = pending_.front();
        pending_.pop_front();
        if (Admit(next)) return 1;
        continue;  // a refused peer costs the wait no time
      }
      if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && pending_.empty() && !broken_ && !released_)
        return 0;
    }
  }

  SocketHandle Accept(HostAddress& peer) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ready_) return InvalidSocket;
    peer = HostAddress{accepted_->address, channel_};
    linkedFd_ = ready_->fd;
    linkedPath_ = ready_->path;
    ready_.reset();
    return linkedFd_;
  }

  int LastError() override { return lastError_; }

  void CloseConnection(SocketHandle connection) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection == linkedFd_) {
      linkedFd_ = -1;
      linkedPath_.clear();
    }
    EndDescriptor(connection);
  }

  void DeleteService() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!registered_ || !bus_) return;
    std::string path(ProfileObjectPath);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_method_call(bus_, &m, Bluez, "/org/bluez", "org.bluez.ProfileManager1",
                                       "UnregisterProfile") >= 0 &&
        sd_bus_message_append(m, "o", path.c_str()) >= 0) {
      sd_bus_call(bus_, m, CallTimeoutUsec, &error, nullptr);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(m);
    registered_ = false;
    Wake();
  }

  void CloseListener() override {}

  void Cleanup() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      Wake();
    }
    if (pump_.joinable()) pump_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Pending& p : pending_) EndDescriptor(p.fd);
    pending_.clear();
    if (ready_) EndDescriptor(ready_->fd);
    ready_.reset();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    bus_ = sd_bus_flush_close_unref(bus_);
  }

 private:
  struct Pending {
    std::string path;
    int fd = -1;
    std::string sender;
  };
  struct Accepted {
    std::string name;
    std::uint64_t address = 0;
  };

  bool Fail(int error) {
    lastError_ = error;
    return false;
  }
  // With mutex_ held, before the pump runs.
  bool FailStart(int error) {
    bus_ = sd_bus_flush_close_unref(bus_);
    bluezOwner_.clear();
    return Fail(error);
  }
  void Diagnostic(const std::string& line) {
    if (diagnostic_) diagnostic_(line);
  }
  void Wake() {
    if (wake_ < 0) return;
    std::uint64_t one = 1;
    ssize_t ignored = ::write(wake_, &one, sizeof one);
    (void)ignored;
  }

  bool QueryBluezOwner() {
    sd_bus_message* reply = nullptr;
    const char* owner = nullptr;
    int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", nullptr, &reply, "s", Bluez);
    if (r >= 0 && sd_bus_message_read(reply, "s", &owner) >= 0) bluezOwner_ = owner;
    sd_bus_message_unref(reply);
    return r >= 0 && !bluezOwner_.empty();
  }

  // With mutex_ held. The device as bluetoothd describes it now, and the descriptor.
  bool Admit(const Pending& p) {
    DeviceProperties device;
    std::uint64_t address = 0;
    bool described = false;
    sd_bus_message* m = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_message_new_method_call(bus_, &m, Bluez, p.path.c_str(), "org.freedesktop.DBus.Properties", "GetAll") >=
            0 &&
        sd_bus_message_append(m, "s", "org.bluez.Device1") >= 0 &&
        sd_bus_call(bus_, m, CallTimeoutUsec, &error, &reply) >= 0) {
      described = ReadDeviceProperties(reply, device);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(m);
    sd_bus_message_unref(reply);
    Wake();
    bool carUnit = described && IsCarUnitDevice(device, address);
    if (carUnit && IsConnectedStream(p.fd)) {
      accepted_ = Accepted{DeviceName(device), address};
      ready_ = p;
      return true;
    }
    EndDescriptor(p.fd);
    if (!carUnit) address = AddressFromPath(p.path);
    Diagnostic("Connection refused: " + p.path + (carUnit ? " (not a connected stream socket)\n" : "\n"));
    status_.SetText(StatusControl::HostLine,
                    Format(TextFormat(TextId::HostRefused), static_cast<unsigned>((address >> 32) & 0xFFFF),
                           static_cast<unsigned>(address & 0xFFFFFFFF)));
    return false;
  }

  void Pump() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      int r;
      while ((r = sd_bus_process(bus_, nullptr)) > 0) {
      }
      if (r < 0 && !broken_) {
        broken_ = true;  // the bus itself is gone
        cv_.notify_all();
      }
      pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {wake_, POLLIN, 0}};
      std::uint64_t until = 0;
      int timeoutMs = -1;
      if (sd_bus_get_timeout(bus_, &until) > 0 && until != UINT64_MAX) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
        timeoutMs = until <= nowUsec ? 0 : static_cast<int>((until - nowUsec + 999) / 1000);
      }
      if (broken_) fds[0].fd = -1;
      lock.unlock();
      ::poll(fds, 2, timeoutMs);
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        ssize_t ignored = ::read(wake_, &count, sizeof count);
        (void)ignored;
      }
      lock.lock();
    }
  }

  // Only bluetoothd may hand over connections or end the profile.
  bool FromBluez(sd_bus_message* m) {
    const char* sender = sd_bus_message_get_sender(m);
    return sender && sender == bluezOwner_;
  }

  static int OnNewConnection(sd_bus_message* m, void* self, sd_bus_error* error) {
    auto* t = static_cast<BluezTransport*>(self);
    if (!t->FromBluez(m)) return sd_bus_error_set(error, "org.bluez.Error.Rejected", "not bluetoothd");
    const char* path = nullptr;
    int fd = -1;
    int r = sd_bus_message_read(m, "oh", &path, &fd);
    if (r < 0) return r;
    int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0) return -errno;
    if (!SetBlocking(own)) {
      int error = errno;
      EndDescriptor(own);
      return -error;
    }
    t->pending_.push_back(Pending{path, own, ""});
    t->cv_.notify_all();
    return sd_bus_reply_method_return(m, "");
  }

  static int OnRequestDisconnection(sd_bus_message* m, void* self, sd_bus_error* error) {
    auto* t = static_cast<BluezTransport*>(self);
    if (!t->FromBluez(m)) return sd_bus_error_set(error, "org.bluez.Error.Rejected", "not bluetoothd");
    const char* path = nullptr;
    int r = sd_bus_message_read(m, "o", &path);
    if (r < 0) return r;
    // Every descriptor of the device ends before the answer, as bluetoothd expects. The linked
    // one is only shut down: the worker reads the end of the stream, and the host ends the link
    // as for a lost one and closes it.
    if (t->linkedFd_ >= 0 && t->linkedPath_ == path) ::shutdown(t->linkedFd_, SHUT_RDWR);
    for (auto it = t->pending_.begin(); it != t->pending_.end();) {
      if (it->path == path) {
        EndDescriptor(it->fd);
        it = t->pending_.erase(it);
      } else {
        ++it;
      }
    }
    if (t->ready_ && t->ready_->path == path) {
      EndDescriptor(t->ready_->fd);
      t->ready_.reset();
    }
    return sd_bus_reply_method_return(m, "");
  }

  static int OnRelease(sd_bus_message* m, void* self, sd_bus_error* error) {
    auto* t = static_cast<BluezTransport*>(self);
    if (!t->FromBluez(m)) return sd_bus_error_set(error, "org.bluez.Error.Rejected", "not bluetoothd");
    t->released_ = true;
    t->registered_ = false;
    t->cv_.notify_all();
    return sd_bus_reply_method_return(m, "");
  }

  static int OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* t = static_cast<BluezTransport*>(self);
    const char *name = nullptr, *from = nullptr, *to = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &from, &to) < 0 || std::string_view(name) != Bluez) return 0;
    t->bluezOwner_ = to;
    t->broken_ = true;
    t->registered_ = false;
    t->cv_.notify_all();
    return 0;
  }

  static const sd_bus_vtable ProfileVtable[];

  int channel_;
  bool authenticate_;
  StatusPanel& status_;
  std::function<void(const std::string&)> diagnostic_;
  std::uint64_t adapterAddress_ = 0;

  std::mutex mutex_;  // the bus and everything below
  std::condition_variable cv_;
  sd_bus* bus_ = nullptr;
  std::thread pump_;
  int wake_ = -1;
  bool stop_ = false;
  bool broken_ = false;
  bool released_ = false;
  bool registered_ = false;
  std::string bluezOwner_;
  std::deque<Pending> pending_;
  std::optional<Pending> ready_;
  std::optional<Accepted> accepted_;
  int linkedFd_ = -1;
  std::string linkedPath_;
  int lastError_ = 0;
};

const sd_bus_vtable BluezTransport::ProfileVtable[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Release", "", "", &BluezTransport::OnRelease, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("NewConnection", "oha{sv}", "", &BluezTransport::OnNewConnection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RequestDisconnection", "o", "", &BluezTransport::OnRequestDisconnection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

BluezObjects ListBluezObjects() {
  BluezObjects objects;
  objects.reached = ListManagedObjects([&](std::string_view path, bool adapter, const DeviceProperties& properties) {
    if (adapter) {
      const std::size_t slash = path.rfind('/');
      objects.adapters.push_back({std::string(path.substr(slash + 1)), properties.address, properties.powered});
    } else {
      objects.devices.push_back({DeviceName(properties), properties.address, properties.paired, properties.trusted});
    }
    return false;
  });
  return objects;
}

bool ParseBluetoothAddress(std::string_view text, std::uint64_t& address) {
  if (text.size() != 17) return false;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 17; ++i) {
    char c = text[i];
    if (i % 3 == 2) {
      if (c != ':') return false;
      continue;
    }
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  address = value;
  return true;
}

std::unique_ptr<HostTransport> CreateBluezTransport(int channel, bool authenticate, StatusPanel& status,
                                                    std::function<void(const std::string&)> diagnostic) {
  return std::make_unique<BluezTransport>(channel, authenticate, status, std::move(diagnostic));
}

}  // namespace tavrel
