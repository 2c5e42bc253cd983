#pragma once
#include <string>

namespace tavrel {

// What the support log's first lines say about the system the program runs on.
struct SystemFacts {
  std::string osVersion;  // "Windows 10.0 build 19045"; empty when unknown
  int elevated = -1;      // 1 elevated, 0 not, -1 unknown
};

// RtlGetVersion (which, unlike GetVersionEx, is not bent by the manifest's compatibility) and
// the process token's elevation on Windows; uname and the effective user elsewhere.
SystemFacts ReadSystemFacts();

}  // namespace tavrel
