// The default settings text as stored in the repository: Shift-JIS bytes that decode to the
// 36 lines, CR LF after each. (Under Windows the same is checked on the linked resource.)
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "settings/testing/DefaultSettingsTable.h"

namespace tavrel {
namespace {

std::string FromCp932(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(bytes.size() * 3, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<size_t>(-1)) << "not valid Shift-JIS";
  out.resize(out.size() - outLeft);
  return out;
}

TEST(DefaultSettingsText, FileIsTheTableInShiftJisWithCrLf) {
  std::ifstream file(TAVREL_SOURCE_DIR "/res/default_settings.txt", std::ios::binary);
  ASSERT_TRUE(file) << "res/default_settings.txt not found";
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(FromCp932(bytes), DefaultSettingsUtf8("\r\n"));
}

}  // namespace
}  // namespace tavrel
