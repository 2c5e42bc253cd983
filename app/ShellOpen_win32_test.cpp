#include "app/ShellOpen_win32.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

struct ShellCall {
  HWND owner;
  std::wstring verb, file;
  bool parameters, directory;
  INT show;
};
std::vector<ShellCall> calls;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                                    INT show) {
  calls.push_back(
      {owner, verb ? verb : L"(null)", file ? file : L"(null)", parameters != nullptr, directory != nullptr, show});
  return reinterpret_cast<HINSTANCE>(33);
}

TEST(OpenWithShell, TheSettingsFileOpensInItsAssociatedProgram) {
  calls.clear();
  EXPECT_TRUE(OpenWithShell("C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_config.ini", RecordShellExecute));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, nullptr);
  EXPECT_EQ(calls[0].verb, L"open");
  EXPECT_EQ(calls[0].file, L"C:\\Users\\u\\AppData\\Roaming\\Tavrel\\tavrel_config.ini");
  EXPECT_FALSE(calls[0].parameters);
  EXPECT_FALSE(calls[0].directory);
  EXPECT_EQ(calls[0].show, SW_SHOW);
}

TEST(OpenWithShell, NoSettingsPathOpensNothing) {
  calls.clear();
  EXPECT_FALSE(OpenWithShell("", RecordShellExecute));
  EXPECT_TRUE(calls.empty());
}

TEST(OpenWithShell, AJapanesePathReachesTheShellAsUtf16) {
  calls.clear();
  OpenWithShell("C:\\ユーザー\\設定\\tavrel_config.ini", RecordShellExecute);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, L"C:\\\u30E6\u30FC\u30B6\u30FC\\\u8A2D\u5B9A\\tavrel_config.ini");
}

}  // namespace
}  // namespace tavrel
