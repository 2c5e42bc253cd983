#include "base/SystemLibrary_win32.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The DLLs the program takes from System32 at run time have the functions it looks for there;
// a missing DLL or function gives null, which the callers treat as "not available".
TEST(SystemLibrary, FunctionsComeFromSystem32) {
  struct Case {
    const wchar_t* dll;
    const char* function;
    bool found;
  } cases[] = {
      {L"bthprops.cpl", "BluetoothFindFirstDevice", true}, {L"bthprops.cpl", "BluetoothFindNextDevice", true},
      {L"bthprops.cpl", "BluetoothFindDeviceClose", true}, {L"powrprof.dll", "SetSuspendState", true},
      {L"powrprof.dll", "GetPwrCapabilities", true},       {L"powrprof.dll", "PowerGetActiveScheme", true},
      {L"powrprof.dll", "NoSuchFunction", false},          {L"tavrel-no-such.dll", "SetSuspendState", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindSystemFunction(c.dll, c.function) != nullptr, c.found) << c.function;
  }
}

}  // namespace
}  // namespace tavrel
