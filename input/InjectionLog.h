#pragma once
#include <memory>

#include "diag/SupportLog.h"
#include "input/KeyInjector.h"
#include "input/TouchInjector.h"

namespace tavrel {

// Follows the results of one kind of injection: the first failure after a success is logged
// with its error (input cannot reach the sign-in screen after a resume, for one), and so is
// the next success. Nothing else, so a drive of touches makes no more than two lines.
class InjectionLog {
 public:
  InjectionLog(const char* what, SupportLog* log) : what_(what), log_(log) {}
  void Result(bool done, std::uint32_t error);

 private:
  const char* what_;
  SupportLog* log_;
  bool failing_ = false;
};

// The outputs with their results logged that way. Without a log they are the outputs alone.
std::unique_ptr<KeyOutput> LogKeyResults(std::unique_ptr<KeyOutput> output, SupportLog* log);
std::unique_ptr<TouchOutput> LogTouchResults(std::unique_ptr<TouchOutput> output, SupportLog* log);

}  // namespace tavrel
