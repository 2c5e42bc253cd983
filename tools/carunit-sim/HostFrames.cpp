#include "tools/carunit-sim/HostFrames.h"

#include <algorithm>

namespace tavrel::sim {

namespace {
constexpr std::uint8_t step1[] = {0x9F, 0x02, 0x00, 0x00, 0x00, 0x9F, 0x03};
constexpr std::uint8_t step21[] = {0x9F, 0x02, 0x00, 0x01, 0x01, 0x00, 0x9F, 0x03};
constexpr std::uint8_t step22[] = {0x9F, 0x02, 0x06, 0x01, 0x07, 0x9F, 0x03};
constexpr std::uint8_t keepAliveReply[] = {0x9F, 0x02, 0x63, 0x20, 0x03, 0x00, 0x40, 0x9F, 0x03};
constexpr std::uint8_t step3[] = {0x9F, 0x02, 0x06, 0x00, 0x06, 0x9F, 0x03};
constexpr std::uint8_t longPress[] = {0x9F, 0x02, 0x52, 0x00, 0x00, 0x52, 0x9F, 0x03};

constexpr HostFrame frames[] = {
    {"Step1Frame", step1},   {"Step21Frame", step21},
    {"Step22Frame", step22}, {"KeepAliveReplyFrame", keepAliveReply},
    {"Step3Frame", step3},   {"LongPressFrame", longPress},
};
}  // namespace

std::span<const HostFrame> HostFrames() { return frames; }

std::span<const std::uint8_t> HostFrameBytes(std::string_view name) {
  for (const HostFrame& f : frames)
    if (f.name == name) return f.bytes;
  return {};
}

std::string_view NameHostFrame(std::span<const std::uint8_t> wire) {
  for (const HostFrame& f : frames)
    if (std::ranges::equal(f.bytes, wire)) return f.name;
  return "UnknownFrame";
}

bool IsHostFrameName(std::string_view name) { return !HostFrameBytes(name).empty(); }

}  // namespace tavrel::sim
