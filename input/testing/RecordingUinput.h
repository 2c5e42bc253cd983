#pragma once
// uinput without a kernel device: the set-up of each device made and every event written,
// frame by frame as text ("ABS_MT_SLOT 0", "SYN"), or a refusal as without /dev/uinput.
#include <map>
#include <string>
#include <vector>

#include "input/Uinput.h"

namespace tavrel {

class RecordingUinput final : public UinputSystem {
 public:
  struct Device {
    UinputSetup setup;
    std::vector<std::string> events;
  };

  std::unique_ptr<UinputDevice> Create(const UinputSetup& setup, std::string& error) override {
    if (refuse) {
      error = "/dev/uinput: No such file or directory";
      return nullptr;
    }
    devices[setup.name].setup = setup;
    return std::make_unique<Writer>(devices[setup.name]);
  }

  static std::string Name(const input_event& e) {
    static const std::map<std::pair<int, int>, std::string> names = {
        {{EV_ABS, ABS_X}, "ABS_X"},
        {{EV_ABS, ABS_Y}, "ABS_Y"},
        {{EV_ABS, ABS_MT_SLOT}, "ABS_MT_SLOT"},
        {{EV_ABS, ABS_MT_TRACKING_ID}, "ABS_MT_TRACKING_ID"},
        {{EV_ABS, ABS_MT_POSITION_X}, "ABS_MT_POSITION_X"},
        {{EV_ABS, ABS_MT_POSITION_Y}, "ABS_MT_POSITION_Y"},
        {{EV_KEY, BTN_TOUCH}, "BTN_TOUCH"},
        {{EV_KEY, KEY_LEFTMETA}, "KEY_LEFTMETA"},
        {{EV_KEY, KEY_LEFTCTRL}, "KEY_LEFTCTRL"},
        {{EV_KEY, KEY_LEFTALT}, "KEY_LEFTALT"},
        {{EV_KEY, KEY_LEFTSHIFT}, "KEY_LEFTSHIFT"},
        {{EV_KEY, KEY_F11}, "KEY_F11"},
        {{EV_KEY, KEY_F12}, "KEY_F12"},
        {{EV_KEY, KEY_A}, "KEY_A"},
        {{EV_KEY, KEY_PLAYPAUSE}, "KEY_PLAYPAUSE"},
        {{EV_KEY, KEY_NEXTSONG}, "KEY_NEXTSONG"},
        {{EV_KEY, KEY_PREVIOUSSONG}, "KEY_PREVIOUSSONG"},
    };
    if (e.type == EV_SYN && e.code == SYN_REPORT) return "SYN";
    auto it = names.find({e.type, e.code});
    std::string name = it != names.end() ? it->second : std::to_string(e.type) + ":" + std::to_string(e.code);
    return name + " " + std::to_string(e.value);
  }

  bool refuse = false;
  std::map<std::string, Device> devices;

 private:
  class Writer final : public UinputDevice {
   public:
    explicit Writer(Device& device) : device_(device) {}
    void Write(const input_event* events, int count) override {
      for (int i = 0; i < count; ++i) device_.events.push_back(Name(events[i]));
    }

   private:
    Device& device_;
  };
};

}  // namespace tavrel
