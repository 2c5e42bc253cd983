// The start-up resources as linked into a program: version, manifest and icon.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <windows.h>

#include "base/WideText.h"
#include "res/resource.h"
#include "res/version.h"

namespace tavrel {
namespace {

std::string_view Resource(LPCWSTR type, LPCWSTR name) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, name, type);
  if (!info) return {};
  const void* bytes = LockResource(LoadResource(module, info));
  return bytes ? std::string_view(static_cast<const char*>(bytes), SizeofResource(module, info)) : std::string_view();
}

// The text value of a StringFileInfo key in a version block: it follows the key's terminator,
// aligned to four bytes.
std::string StringValue(std::string_view block, const wchar_t* key) {
  std::wstring_view wide(reinterpret_cast<const wchar_t*>(block.data()), block.size() / 2);
  size_t at = wide.find(key);
  if (at == std::wstring_view::npos) return "(no key)";
  size_t value = at + wcslen(key) + 1;
  while (value < wide.size() && wide[value] == L'\0') ++value;
  return Narrow(wide.substr(value, wcsnlen(wide.data() + value, wide.size() - value)));
}

TEST(StartupResources, VersionIs1001WithTheProgramsDescription) {
  std::string_view block = Resource(MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1));  // RT_VERSION
  ASSERT_FALSE(block.empty());
  // VS_FIXEDFILEINFO follows the L"VS_VERSION_INFO" key; find it by its signature.
  const DWORD signature = 0xFEEF04BD;
  size_t at = block.find(std::string_view(reinterpret_cast<const char*>(&signature), 4));
  ASSERT_NE(at, std::string_view::npos);
  VS_FIXEDFILEINFO fixed;
  ASSERT_LE(at + sizeof(fixed), block.size());
  memcpy(&fixed, block.data() + at, sizeof(fixed));
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000001u);

  EXPECT_EQ(StringValue(block, L"FileDescription"), "Tavrel_host_win");
  // The texts are made from the same numbers as the fixed part.
  EXPECT_EQ(StringValue(block, L"FileVersion"), "1.0.0.1");
  EXPECT_EQ(StringValue(block, L"ProductVersion"), "1.0.0.1");
}

TEST(StartupResources, ManifestCarriesTheVersionOfTheVersionResource) {
  std::string manifest(Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)));
  std::string identity = std::string(R"(name="Tavrel.Tavrel_host_win" version=")") + TAVREL_VERSION_TEXT + '"';
  EXPECT_NE(manifest.find(identity), std::string::npos) << "the manifest's assemblyIdentity lags res/version.h";
}

TEST(StartupResources, ManifestAsksForAdministratorCommonControls6AndDpiAwareness) {
  std::string manifest(Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)));
  ASSERT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find(R"(level="requireAdministrator" uiAccess="false")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
}

// Per-monitor v2 where Windows knows it, so that rectangles and touch positions are physical
// pixels on every monitor; the old element stays for Windows versions that ignore the new one,
// per monitor ("true/pm") for Windows 8.1 and Windows 10 before 1607, system-wide for Windows 8.
TEST(StartupResources, ManifestDeclaresPerMonitorV2AwarenessBesideTheOldDpiAware) {
  std::string manifest(Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1)));
  EXPECT_NE(
      manifest.find(R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)"),
      std::string::npos);
  EXPECT_NE(manifest.find(R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
                          "PerMonitorV2, PerMonitor</dpiAwareness>"),
            std::string::npos);
}

TEST(StartupResources, IconHas16_32And48PixelImages) {
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap;
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
    // An exact image, not a scaled one: the directory lists this size.
    std::string_view group = Resource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(IDR_MAINFRAME));  // RT_GROUP_ICON
    int id = LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(group.data())), TRUE, size, size, 0);
    std::string_view image = Resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(id));  // RT_ICON
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    memcpy(&header, image.data(), sizeof(header));
    EXPECT_EQ(header.biWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

}  // namespace
}  // namespace tavrel
