#include "autostart/ProgramPlace_win32.h"

#include <cstddef>
#include <sddl.h>
#include <string>
#include <vector>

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

// Descriptors as SDDL, one per level of the walk: the file, its folder, the folders above, the
// volume's root.
struct Walk {
  std::vector<std::wstring> sddl;
  int reparseAt = -1;     // the level that is a reparse point
  int unreadableAt = -1;  // the level that could not be read
};

// Two descriptors Wine's SDDL reader cannot make, made by hand: owned by Administrators, with a
// NULL DACL, or with an object entry (GUID given) that lets Users write.
const std::wstring NullDacl = L"<NULL DACL>";
const std::wstring ObjectEntry = L"<object entry: Users write>";
PSECURITY_DESCRIPTOR HandMade(const std::wstring& which) {
  static BYTE administrators[SECURITY_MAX_SID_SIZE], users[SECURITY_MAX_SID_SIZE];
  static BYTE aclBuffer[512];
  DWORD size = sizeof administrators;
  EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  size = sizeof users;
  EXPECT_TRUE(::CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size));
  auto* descriptor = static_cast<SECURITY_DESCRIPTOR*>(::LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR)));
  EXPECT_TRUE(::InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_TRUE(::SetSecurityDescriptorOwner(descriptor, administrators, FALSE));
  PACL acl = nullptr;
  if (which == ObjectEntry) {
    acl = reinterpret_cast<PACL>(aclBuffer);
    GUID type = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_TRUE(::InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION_DS));
    EXPECT_TRUE(::AddAccessAllowedAce(acl, ACL_REVISION_DS, FILE_ALL_ACCESS, administrators));
    // Laid out by hand (Wine has no AddAccessAllowedObjectAce): header, mask, flags, the object
    // type's GUID, the SID; no inherited object type.
    BYTE entry[sizeof(ACCESS_ALLOWED_OBJECT_ACE) + SECURITY_MAX_SID_SIZE] = {};
    auto* object = reinterpret_cast<ACCESS_ALLOWED_OBJECT_ACE*>(entry);
    const DWORD sidSize = ::GetLengthSid(users);
    const auto entrySize = static_cast<WORD>(offsetof(ACCESS_ALLOWED_OBJECT_ACE, InheritedObjectType) + sidSize);
    object->Header = {ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0, entrySize};
    object->Mask = FILE_GENERIC_WRITE;
    object->Flags = ACE_OBJECT_TYPE_PRESENT;
    object->ObjectType = type;
    ::CopySid(sidSize, &object->InheritedObjectType, users);
    EXPECT_TRUE(::AddAce(acl, ACL_REVISION_DS, MAXDWORD, entry, entrySize));
  }
  EXPECT_TRUE(::SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE));
  return descriptor;
}

ProgramPlace Judge(const Walk& walk, bool realDescriptors) {
  std::vector<ComponentSecurity> levels;
  for (size_t i = 0; i < walk.sddl.size(); i++) {
    ComponentSecurity level;
    level.read = static_cast<int>(i) != walk.unreadableAt;
    level.reparsePoint = static_cast<int>(i) == walk.reparseAt;
    if (walk.sddl[i] == NullDacl || walk.sddl[i] == ObjectEntry) {
      level.descriptor = HandMade(walk.sddl[i]);
      levels.push_back(level);
      continue;
    }
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(walk.sddl[i].c_str(), SDDL_REVISION_1,
                                                                       &level.descriptor, nullptr))
        << "level " << i << ": " << ::testing::PrintToString(walk.sddl[i]);
    levels.push_back(level);
  }
  ProgramPlace place = JudgePathSecurity(levels, realDescriptors);
  for (ComponentSecurity& level : levels) ::LocalFree(level.descriptor);
  return place;
}

const std::wstring TI = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// C:\Program Files\Tavrel\tavrel.exe as Windows Installer leaves it (running as SYSTEM).
const std::wstring DefaultFile = L"O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)(A;ID;0x1200a9;;;AC)";
const std::wstring DefaultFolder =
    L"O:BAD:AI(A;ID;FA;;;" + TI + L")(A;CIIOID;GA;;;" + TI +
    L")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)"
    L"(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;AC)";
const std::wstring DefaultProgramFiles = L"O:" + TI + L"D:P(A;;FA;;;" + TI + L")(A;CIIO;GA;;;" + TI +
                                         L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
                                         L"(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)"
                                         L"(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)";
// C:\ lets Authenticated Users make folders, and gives them Modify only in what they make.
const std::wstring DefaultRoot =
    L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)";

// The default walk with one level's descriptor replaced.
Walk DefaultWith(int level, const std::wstring& sddl) {
  Walk walk{{DefaultFile, DefaultFolder, DefaultProgramFiles, DefaultRoot}};
  if (level >= 0) walk.sddl[level] = sddl;
  return walk;
}

// Wine keeps no security descriptors, so the rule is tested on descriptors built here.
TEST(ProgramPlace, TheWalkToTheRoot) {
  const std::wstring me = CurrentUserSid();
  const auto W = ProgramPlace::WritableByOthers;
  const auto P = ProgramPlace::Protected;
  const auto U = ProgramPlace::Unknown;
  struct Case {
    const char* what;
    Walk walk;
    ProgramPlace place;
  } cases[] = {
      {"C:\\Program Files\\Tavrel as installed", DefaultWith(-1, L""), P},
      // Owners: SYSTEM, Administrators and TrustedInstaller only.
      {"the file owned by the user", DefaultWith(0, L"O:" + me + L"D:(A;;FA;;;SY)(A;;FA;;;BA)"), W},
      {"the folder owned by Users", DefaultWith(1, L"O:BUD:(A;;FA;;;SY)(A;;FA;;;BA)"), W},
      {"a folder above owned by the user", DefaultWith(2, L"O:" + me + L"D:(A;;FA;;;SY)"), W},
      {"the root owned by TrustedInstaller", DefaultWith(3, L"O:" + TI + L"D:(A;;FA;;;SY)"), P},
      {"no owner at all", DefaultWith(1, L"D:(A;;FA;;;SY)"), W},
      // NULL DACLs.
      {"the file with a NULL DACL", DefaultWith(0, NullDacl), W},
      {"the root with a NULL DACL", DefaultWith(3, NullDacl), W},
      // The file and its folder: no right to change them for anyone else.
      {"Users may write the file", DefaultWith(0, L"O:BAD:(A;;FA;;;BA)(A;;FW;;;BU)"), W},
      {"Authenticated Users may delete the folder", DefaultWith(1, L"O:BAD:(A;;FA;;;BA)(A;;SD;;;AU)"), W},
      {"Everyone may append to the folder", DefaultWith(1, L"O:BAD:(A;;0x4;;;WD)"), W},
      {"INTERACTIVE may take the folder", DefaultWith(1, L"O:BAD:(A;;WO;;;IU)"), W},
      {"Users may change the folder's permissions", DefaultWith(1, L"O:BAD:(A;;WD;;;BU)"), W},
      {"Users may delete what the folder holds", DefaultWith(1, L"O:BAD:(A;;0x40;;;BU)"), W},
      {"Users with generic write on the file", DefaultWith(0, L"O:BAD:(A;;GW;;;BU)"), W},
      {"the user's own SID may write the folder", DefaultWith(1, L"O:BAD:(A;;FA;;;BA)(A;;FW;;;" + me + L")"), W},
      {"a stranger's SID may write the file", DefaultWith(0, L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;S-1-5-21-1-2-3-1001)"), W},
      {"an object entry lets Users write the file", DefaultWith(0, ObjectEntry), W},
      {"a folder at the root of C: (Modify inherited by Authenticated Users)",
       Walk{
           {DefaultFile, L"O:BAD:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1301bf;;;AU)(A;ID;0x1200a9;;;BU)", DefaultRoot}},
       W},
      {"rights only children inherit", DefaultWith(1, L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)"), P},
      {"a denied write is no grant", DefaultWith(1, L"O:BAD:(D;;FW;;;WD)(A;;FA;;;BA)"), P},
      {"a denial does not undo a grant", DefaultWith(1, L"O:BAD:(D;;FW;;;BU)(A;;FA;;;BA)(A;;FW;;;BU)"), W},
      {"others may read and run", DefaultWith(1, L"O:BAD:(A;;FA;;;BA)(A;;0x1200a9;;;" + me + L")"), P},
      // The folders above: no right to rename one, or to give oneself that right.
      {"the user may delete a folder above", DefaultWith(2, L"O:BAD:(A;;FA;;;BA)(A;;SD;;;" + me + L")"), W},
      {"Authenticated Users may delete children of a folder above", DefaultWith(2, L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;AU)"),
       W},
      {"Users may delete children of the root", DefaultWith(3, L"O:SYD:(A;;FA;;;BA)(A;;0x40;;;BU)"), W},
      {"Users may change a folder above's permissions", DefaultWith(2, L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)"), W},
      {"Everyone with full control of the root", DefaultWith(3, L"O:SYD:(A;;FA;;;BA)(A;;FA;;;WD)"), W},
      {"Users may add files to a folder above", DefaultWith(2, L"O:BAD:(A;;FA;;;BA)(A;;0x6;;;BU)"), P},
      {"inherit-only delete on a folder above", DefaultWith(2, L"O:BAD:(A;;FA;;;BA)(A;OICIIO;SD;;;AU)"), P},
      // What the walk could not see through.
      {"a junction on the way",
       [] {
         Walk w = DefaultWith(-1, L"");
         w.reparseAt = 2;
         return w;
       }(),
       U},
      {"the file a link",
       [] {
         Walk w = DefaultWith(-1, L"");
         w.reparseAt = 0;
         return w;
       }(),
       U},
      {"an unreadable root",
       [] {
         Walk w = DefaultWith(-1, L"");
         w.unreadableAt = 3;
         return w;
       }(),
       U},
      {"no walk at all", Walk{{DefaultFile}}, U},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Judge(c.walk, true), c.place);
  }
}

// Where descriptors are not real (Wine makes every file its user's own with full control),
// only the user groups can tell anything.
TEST(ProgramPlace, TheWalkWithoutRealDescriptors) {
  const std::wstring me = CurrentUserSid();
  const std::wstring wine = L"O:" + me + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + me + L")(A;OICI;0x1200a9;;;WD)";
  EXPECT_EQ(Judge(Walk{{wine, wine, wine}}, false), ProgramPlace::Protected);
  EXPECT_EQ(Judge(Walk{{wine, wine, wine}}, true), ProgramPlace::WritableByOthers);
  const std::wstring open = L"O:" + me + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + me + L")(A;OICI;0x1301bf;;;WD)";
  EXPECT_EQ(Judge(Walk{{wine, open, wine}}, false), ProgramPlace::WritableByOthers);
  EXPECT_EQ(Judge(Walk{{wine, wine, NullDacl}}, false), ProgramPlace::WritableByOthers);
  EXPECT_FALSE(SystemKeepsSecurityDescriptors()) << "these tests run under Wine";
}

TEST(ProgramPlace, PathComponentsUpToTheRoot) {
  using List = std::vector<std::wstring>;
  EXPECT_EQ(
      PathComponents(L"C:\\Program Files\\Tavrel\\tavrel.exe"),
      (List{L"C:\\Program Files\\Tavrel\\tavrel.exe", L"C:\\Program Files\\Tavrel", L"C:\\Program Files", L"C:\\"}));
  EXPECT_EQ(PathComponents(L"D:\\tavrel.exe"), (List{L"D:\\tavrel.exe", L"D:\\"}));
  EXPECT_EQ(PathComponents(L"\\\\car-pc\\apps\\Tavrel\\tavrel.exe"),
            (List{L"\\\\car-pc\\apps\\Tavrel\\tavrel.exe", L"\\\\car-pc\\apps\\Tavrel", L"\\\\car-pc\\apps\\"}));
  for (const wchar_t* other : {L"tavrel.exe", L"C:tavrel.exe", L"\\\\?\\C:\\tavrel.exe", L"\\\\car-pc", L"C:\\", L""})
    EXPECT_EQ(PathComponents(other), List{}) << ::testing::PrintToString(std::wstring(other));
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
  // A component that cannot be opened: nothing can be told.
  EXPECT_EQ(FindProgramPlace(std::wstring(windows) + L"\\no-such-folder\\tavrel.exe"), ProgramPlace::Unknown);
}

}  // namespace
}  // namespace tavrel
