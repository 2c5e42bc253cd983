#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/Ticks.h"
#include "input/KeyInjector.h"
#include "input/TouchInjector.h"

namespace tavrel {

// Both uinput devices, or neither: touch without keys would leave the car unit half working.
struct InputDevices {
  std::unique_ptr<TouchOutput> touch;
  std::unique_ptr<KeyOutput> keys;
};
// Makes both devices; on failure none, with why in `error`.
using InputMaker = std::function<InputDevices(std::string& error)>;
// A lasting condition for the status: empty once the devices exist.
using InputNotice = std::function<void(const std::string& notice)>;

// Touch and keys that wait for uinput: the devices are made at once when they can be, else
// tried again every RetryTicks on a thread of their own (on a first install /dev/uinput
// appears only once the module is loaded and udev has given the seat access). Until then a
// touch or key is dropped, and the notice says why; the log's line comes once per outage.
class RetriedInput {
 public:
  static constexpr int RetryTicks = 10;

  RetriedInput(InputMaker make, const Ticks& ticks, InputNotice notice);
  ~RetriedInput();
  RetriedInput(const RetriedInput&) = delete;
  RetriedInput& operator=(const RetriedInput&) = delete;

  // What the injectors drive: the devices once they exist. Valid while this object lives.
  std::unique_ptr<TouchOutput> Touch();
  std::unique_ptr<KeyOutput> Keys();
  bool Available() const;

  struct State;  // shared with the devices handed out

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tavrel
