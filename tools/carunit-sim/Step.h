#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::sim {

enum class StepKind {
  Frame,      // send one frame, then check what the step expects
  Wait,       // only the delay (frames arriving meanwhile are still checked)
  Silence,    // stop answering: the host must send Step1Frame again and then close
  Reconnect,  // a new connection and a full handshake
};

// One thing the simulator does after the handshake.
struct Step {
  StepKind kind = StepKind::Frame;
  std::vector<std::uint8_t> body;  // command byte, then data bytes
  int delayMs = 0;                 // before the step, divided by --speedup
  int splitAt = 0;                 // wire bytes in a first write; 0: one write, -1: half
  bool corruptChecksum = false;
  std::string expect;          // host frame that must come next; empty: none awaited
  bool expectNoReply = false;  // nothing may arrive within the quiet window
  std::string note;            // shown after the bytes in the log
  int line = 0;                // script line, 0 for built-in scenarios
};

}  // namespace tavrel::sim
