#include "autostart/LogonTaskXml.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(LogonTaskXml, CommandIsQuotedOnlyWhenItHoldsASpace) {
  struct Case {
    const char* path;
    const char* command;
  } cases[] = {
      {"C:\\Tavrel\\tavrel.exe", "C:\\Tavrel\\tavrel.exe"},
      {"C:\\Program Files\\Tavrel\\tavrel.exe", "\"C:\\Program Files\\Tavrel\\tavrel.exe\""},
      {"\"C:\\Program Files\\Tavrel\\tavrel.exe\"", "\"C:\\Program Files\\Tavrel\\tavrel.exe\""},
      {"\\\\car pc\\share\\tavrel.exe", "\"\\\\car pc\\share\\tavrel.exe\""},
  };
  for (const Case& c : cases) EXPECT_EQ(TaskCommandText(c.path), c.command) << c.path;
}

TEST(LogonTaskXml, SpecialCharactersBecomeEntities) {
  EXPECT_EQ(XmlEscaped("R&D <\"x\"> 'y'"), "R&amp;D &lt;&quot;x&quot;&gt; &apos;y&apos;");
  EXPECT_EQ(XmlEscaped("C:\\日本語\\tavrel.exe"), "C:\\日本語\\tavrel.exe");
  // Nothing of the user's text can close an element early or open another.
  std::string document = LogonTaskXml("PC\\</UserId><x>", "C:\\a<b>&c\\tavrel.exe");
  EXPECT_EQ(document.find("<x>"), std::string::npos);
  EXPECT_EQ(document.find("a<b>"), std::string::npos);
  EXPECT_NE(document.find("<Command>C:\\a&lt;b&gt;&amp;c\\tavrel.exe</Command>"), std::string::npos);
}

TEST(LogonTaskXml, StartsInTheExecutablesFolder) {
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"C:\\Program Files\\Tavrel\\tavrel.exe", "<WorkingDirectory>C:\\Program Files\\Tavrel</WorkingDirectory>"},
      {"C:\\tavrel.exe", "<WorkingDirectory>C:\\</WorkingDirectory>"},
      {"\\\\pc\\share\\tavrel.exe", "<WorkingDirectory>\\\\pc\\share</WorkingDirectory>"},
  };
  for (const Case& c : cases) EXPECT_NE(StartActionXml(c.path).find(c.folder), std::string::npos) << c.path;
  EXPECT_EQ(StartActionXml("tavrel.exe").find("WorkingDirectory"), std::string::npos);
}

}  // namespace
}  // namespace tavrel
