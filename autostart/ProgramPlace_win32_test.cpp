#include "autostart/ProgramPlace_win32.h"

#include <sddl.h>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The current user's SID as SDDL text.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE buffer[256];
  DWORD size = 0;
  EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
  ::CloseHandle(token);
  LPWSTR text = nullptr;
  EXPECT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
  std::wstring sid = text ? text : L"";
  ::LocalFree(text);
  return sid;
}

// Wine stores no security descriptors, so the decision is tested on descriptors built here.
TEST(ProgramPlace, DaclDecision) {
  struct Case {
    const char* what;
    std::wstring sddl;
    bool letsUsersChange;
  } cases[] = {
      {"administrators and SYSTEM only", L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", false},
      // C:\Program Files: users read and run, and may only create through inherit-only entries.
      {"as Program Files",
       L"D:P(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
       L"(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)"
       L"(A;OICIIO;GXGR;;;BU)(A;;0x1200a9;;;AC)",
       false},
      {"Users with write", L"D:(A;;FA;;;BA)(A;;FW;;;BU)", true},
      {"Authenticated Users with delete", L"D:(A;;FA;;;BA)(A;;SD;;;AU)", true},
      {"Everyone may append", L"D:(A;;0x4;;;WD)", true},
      {"INTERACTIVE may take ownership", L"D:(A;;WO;;;IU)", true},
      {"Users may change the permissions", L"D:(A;;WD;;;BU)", true},
      {"Users may delete what the folder holds", L"D:(A;;0x40;;;BU)", true},
      {"Users with generic write", L"D:(A;;GW;;;BU)", true},
      // A folder the user made at the root of C: inherits Modify for Authenticated Users.
      {"a folder at the root of C:", L"D:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1301bf;;;AU)(A;ID;0x1200a9;;;BU)", true},
      {"rights only children inherit", L"D:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", false},
      {"a denied write is no grant", L"D:(D;;FW;;;WD)(A;;FA;;;BA)", false},
      {"the user's SID with full control", L"D:(A;;FA;;;" + CurrentUserSid() + L")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    EXPECT_EQ(DaclLetsUsersChange(dacl), c.letsUsersChange);
    ::LocalFree(descriptor);
  }
  EXPECT_TRUE(DaclLetsUsersChange(nullptr));  // no DACL: everyone may do anything
}

TEST(ProgramPlace, PathInsideFolder) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
  } cases[] = {
      {L"C:\\Users\\kenji\\Desktop\\tavrel.exe", L"C:\\Users\\kenji", true},
      {L"c:\\users\\KENJI\\Downloads\\tavrel.exe", L"C:\\Users\\kenji\\", true},
      {L"C:\\Users\\kenji", L"C:\\Users\\kenji", true},
      {L"C:\\Users\\kenji2\\tavrel.exe", L"C:\\Users\\kenji", false},
      {L"C:\\Program Files\\Tavrel\\tavrel.exe", L"C:\\Users\\kenji", false},
      {L"C:\\Users\\tavrel.exe", L"C:\\Users\\kenji", false},
      {L"C:\\tavrel.exe", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathIsInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
  }
}

// The real folders as Wine has them: the profile's are refused, a folder outside it passes
// (Wine reads every file back as the user's own, granting no group anything).
TEST(ProgramPlace, RealFolders) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  EXPECT_EQ(FindProgramPlace(std::wstring(temp) + L"tavrel.exe"), ProgramPlace::InsideProfile);
  wchar_t windows[MAX_PATH];
  ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  EXPECT_EQ(FindProgramPlace(std::wstring(windows) + L"\\notepad.exe"), ProgramPlace::Protected);
}

}  // namespace
}  // namespace tavrel
