#include "link/CommandDispatcher.h"

#include "link/LinkFrames.h"

namespace tavrel {

namespace CommandByte {
constexpr std::uint8_t KeepAlive = 0x61;    // 'a'
constexpr std::uint8_t VehicleData = 0x31;  // '1'
constexpr std::uint8_t Button = 0x41;       // 'A'
constexpr std::uint8_t Touch = 0x43;        // 'C'
constexpr std::uint8_t Media = 0x51;        // 'Q'
}  // namespace CommandByte

CommandDispatcher::CommandDispatcher(FrameSender& link, CommandSink& sink) : link_(link), sink_(sink) {}

void CommandDispatcher::DispatchFrame(const std::uint8_t* stored, int count) {
  const int bodyLength = count - 2;
  // Every command, the keep-alive request included, carries at least one data byte.
  if (bodyLength < 2) return;
  std::uint8_t sum = 0;
  for (int i = 0; i < bodyLength; ++i) sum ^= stored[i];
  if (sum != stored[bodyLength]) return;

  switch (stored[0]) {
    case CommandByte::KeepAlive:
      // A failed reply shows up at the worker's next receive; nothing to do about it here.
      link_.SendFrame(KeepAliveReplyFrame, sizeof KeepAliveReplyFrame);
      return;
    case CommandByte::VehicleData:
      if (bodyLength != 85) return;
      sink_.VehicleData(stored);
      sink_.RefreshDetailText();
      return;
    case CommandByte::Button: {
      if (bodyLength != 3 && bodyLength != 4) return;
      sink_.ButtonCommand(stored, bodyLength, link_);
      // Group 0 is home, group 2 with button 1 or 2 is menu or back; anything else is a
      // report the button handler ignores, so there is nothing new to show.
      const std::uint8_t group = stored[1], state = stored[2];
      if (group == 0 || (group == 2 && (state == 1 || state == 2))) sink_.RefreshDetailText();
      return;
    }
    case CommandByte::Touch:
      if (bodyLength != 10 && bodyLength != 15) return;
      sink_.TouchCommand(stored, bodyLength);
      sink_.RefreshDetailText();
      return;
    case CommandByte::Media:
      if (bodyLength != 3) return;
      sink_.MediaCommand(stored);
      return;
    default: return;
  }
}

}  // namespace tavrel
