#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "link/CommandSink.h"

namespace tavrel::testing {

// Keeps every command that dispatch hands on, in order, from any thread. Each call keeps a
// copy of the body and the address it was given (dispatch passes the assembler's buffer in
// place). A button hook can act on the link, as the real button handler does.
class RecordingCommandSink : public CommandSink {
 public:
  enum class Kind { VehicleData, Button, Touch, Media, RefreshDetailText };

  struct Call {
    Kind kind;
    std::vector<std::uint8_t> body;  // body bytes as given; empty for RefreshDetailText
    int bodyLength = 0;
    const std::uint8_t* address = nullptr;
    FrameSender* link = nullptr;  // the sender a button command was given
  };

  static constexpr int VehicleDataBodyLength = 85;
  static constexpr int MediaBodyLength = 3;

  void VehicleData(const std::uint8_t* body) override {
    Record({Kind::VehicleData, {body, body + VehicleDataBodyLength}, VehicleDataBodyLength, body});
  }
  void ButtonCommand(const std::uint8_t* body, int bodyLength, FrameSender& link) override {
    Record({Kind::Button, {body, body + bodyLength}, bodyLength, body, &link});
    if (onButton) onButton(body, bodyLength, link);
  }
  void TouchCommand(const std::uint8_t* body, int bodyLength) override {
    Record({Kind::Touch, {body, body + bodyLength}, bodyLength, body});
  }
  void MediaCommand(const std::uint8_t* body) override {
    Record({Kind::Media, {body, body + MediaBodyLength}, MediaBodyLength, body});
  }
  void RefreshDetailText() override { Record({Kind::RefreshDetailText, {}, 0, nullptr}); }
  // Counted apart from the commands: the worker's end is no command.
  void LinkEnded() override { ++linkEnds; }
  std::atomic<int> linkEnds{0};
  // Chunks the receive loop read, counted apart too; a command's chunk is counted before it.
  void ChunkArrived() override { ++chunks; }
  std::atomic<int> chunks{0};

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // The kinds of all calls so far, in order.
  std::vector<Kind> Kinds() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Kind> out;
    for (auto& c : calls_) out.push_back(c.kind);
    return out;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

  // Runs on the caller's thread after a button command is recorded.
  std::function<void(const std::uint8_t* body, int bodyLength, FrameSender& link)> onButton;

 private:
  void Record(Call call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace tavrel::testing
