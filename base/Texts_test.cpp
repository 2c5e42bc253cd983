#include "base/Texts.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrel {
namespace {

constexpr TextId AllIds[] = {
#define TAVREL_TEXT(name, id, ja, en) TextId::name,
#include "res/texts.def"
#undef TAVREL_TEXT
};

// The printf fields of a text, in order ("%%" is none).
std::vector<std::string> Fields(std::string_view text) {
  static const std::regex field("%[-+ 0#]*[0-9]*(?:\\.[0-9]+)?(?:l|ll|z|h)?[diuxXsfcl]");
  std::vector<std::string> out;
  std::string s(text);
  for (std::sregex_iterator it(s.begin(), s.end(), field), end; it != end; ++it) out.push_back(it->str());
  return out;
}

// Every text in both languages: the English one in plain ASCII (no Japanese font needed), with
// the Japanese one's printf fields in the same order, so that one call formats either.
TEST(TextTable, EveryTextHasBothFormsWithTheSameFields) {
  for (TextId id : AllIds) {
    std::string_view japanese = TableText(id, Language::Japanese);
    std::string_view english = TableText(id, Language::English);
    SCOPED_TRACE(static_cast<int>(id));
    EXPECT_FALSE(japanese.empty());
    EXPECT_FALSE(english.empty());
    for (char c : english) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << english;
    EXPECT_EQ(Fields(japanese), Fields(english)) << japanese << " / " << english;
  }
}

// The Japanese forms are the texts the program has always shown, byte for byte.
TEST(TextTable, JapaneseFormsAreTheTextsAsTheyWere) {
  const std::pair<TextId, const char*> before[] = {
      {TextId::CarUnitFound, "車載器:\t\t[%s]"},
      {TextId::CarUnitSearching, "車載器:\t\t検索中...%d回目 (あと %d 秒待機)"},
      {TextId::HostPreparing, "rfcomm ホスト:\tホストの準備中..."},
      {TextId::HostSocketUnavailable, "rfcomm ホスト:\tBluetooth socketを利用できません"},
      {TextId::HostWaitingForCarUnit, "rfcomm ホスト:\t車載器からの接続待ち..."},
      {TextId::HostWaitPeriod, "rfcomm ホスト:\t接続待ち...%d回目(あと %d 秒待機)"},
      {TextId::HostWaitAbandoned, "rfcomm ホスト:\tなし(接続を中断しました)"},
      {TextId::HostStandingBy, "rfcomm ホスト:\t待機中"},
      {TextId::HostRefused, "rfcomm ホスト:\t[%04x:%08x]からの接続を拒否しました"},
      {TextId::HostConnected, "rfcomm ホスト:\t[%04x:%08x:ch.%d]から接続されました"},
      {TextId::LinkRate0, "\t\t<リンク率 0%>"},
      {TextId::LinkRate25, "\t\t<リンク率 25%>"},
      {TextId::LinkRate50, "\t\t<リンク率 50%>"},
      {TextId::LinkRate75, "\t\t<リンク率 75%>"},
      {TextId::LinkComplete, "\t\t<リンク完了>"},
      {TextId::ConnectWait, "接続ウエイト (あと %d 秒待機)"},
      {TextId::HandsFreeStopping, "ヘッドセットサービスを停止中..."},
      {TextId::HandsFreeRestarting, "ヘッドセットサービスを再開中..."},
      {TextId::HandsFreeRestartFailed, "ヘッドセットサービスの再起動に失敗しました"},
      {TextId::HandsFreeStopFailed, "ヘッドセットサービスの停止に失敗しました"},
      {TextId::DetailFormat,
       "BUTTON: home:%02X menu:%02X back:%02X last:%02X\r\n\r\n"
       "TOUCH:  持続= %d秒  点数= %d\r\n"
       "        (%5d, %5d) - (%5d, %5d)\r\n\r\n"
       "GPS:\r\n"
       "    Latitude:\t%lf\r\n"
       "    Longitude:\t%lf\r\n"
       "    Alititude:\t%lf\r\n"
       "    Bearing:\t%lf\r\n"
       "    Flags:\t%d %02X %02X\r\n"},
      {TextId::VersionMessage, "Windows 8以降のOSが必要です"},
      {TextId::QuitPrompt, "Tavrelを終了しますか？\r\n(いいえでタスクトレイにしまう)\r\n"},
      {TextId::OtherSession, "Tavrelは別のユーザーのセッションで既に実行されています。"},
      {TextId::AboutMenuItem, "バージョン情報 Tavrel_host_win(&A)..."},
      {TextId::AutostartOnFailed, "自動起動の登録に失敗しました。"},
      {TextId::AutostartOffFailed, "自動起動の解除に失敗しました。"},
      {TextId::TaskAccessDeniedReason, "管理者の権限がありません。"},
      {TextId::TaskServiceReason, "タスク スケジューラのサービスを利用できません。"},
      {TextId::TaskErrorReason, "タスク スケジューラがエラーを返しました。"},
      {TextId::PlaceInsideProfile,
       "tavrel.exe がユーザーのフォルダー (デスクトップ、ダウンロード、ドキュメントなど) の中にあります。"},
      {TextId::PlaceWritableByOthers, "tavrel.exe のフォルダーは、管理者でないユーザーも変更できます。"},
      {TextId::PlaceUnknown, "tavrel.exe のフォルダーのアクセス許可を確認できません。"},
      {TextId::PlaceRefused,
       "管理者の権限なしで置き換えられる場所からは、自動起動を登録できません。\r\n"
       "インストーラー (MSI) で Program Files の Tavrel フォルダーにインストールし、そこから登録してください。"},
      {TextId::AutostartUsage, "コマンドラインが正しくありません。\r\n使い方: tavrel.exe --autostart on または off"},
      {TextId::SettingsTitle, "Tavrel の設定"},
      {TextId::PortMissingItem, "%ls (見つかりません)"},
      {TextId::PortMissingNote, "%ls は見つかりません"},
      {TextId::IntRangeMessage, "%d から %d までの整数を入力してください。"},
      {TextId::FactorRangeMessage, "0 より大きく 10 以下の数を入力してください (例: 1.025)。"},
      {TextId::PortNameMessage, "ポート名には半角の英数字だけを使ってください (例: COM3)。"},
      {TextId::ChangedOnDiskMessage,
       "設定ファイルがこのウインドウを開いた後に変更されました。\r\n"
       "ファイルを読み込み直しますか？ (いいえで編集を続けます。保存はしていません)"},
      {TextId::SaveFailedMessage, "設定ファイルに書き込めませんでした。ファイルは元のままです。"},
      {TextId::RestartNotice, "保存しました。再起動すると有効になる設定: %ls"},
      {TextId::CloseButton, "閉じる"},
      {TextId::NoHibernation, "(この PC では使えません)"},
      {TextId::NoSleep, "(この PC では使えません)"},
  };
  for (const auto& [id, text] : before) EXPECT_EQ(TableText(id, Language::Japanese), text);
}

TEST(TextTable, TextFollowsTheLanguageInUse) {
  ASSERT_TRUE(UseLanguage(Language::English));
  EXPECT_EQ(CurrentLanguage(), Language::English);
  for (TextId id : AllIds) EXPECT_EQ(Text(id), TableText(id, Language::English));
  ASSERT_TRUE(UseLanguage(Language::Japanese));
  for (TextId id : AllIds) EXPECT_EQ(Text(id), TableText(id, Language::Japanese));
}

TEST(LanguageChoice, SettingOrDisplayLanguage) {
  struct Case {
    const char* setting;
    bool displayJapanese;
    Language language;
    bool known;
  } cases[] = {
      {"auto", true, Language::Japanese, true},     {"auto", false, Language::English, true},
      {" AUTO ", false, Language::English, true},   {"ja", false, Language::Japanese, true},
      {"JA", false, Language::Japanese, true},      {"en", true, Language::English, true},
      {" en\t", true, Language::English, true},     {"fr", true, Language::Japanese, false},
      {"fr", false, Language::English, false},      {"", false, Language::English, false},
      {"english", true, Language::Japanese, false},
  };
  for (const Case& c : cases) {
    LanguageChoice choice = ChooseLanguage(c.setting, c.displayJapanese);
    EXPECT_EQ(choice.language, c.language) << "[" << c.setting << "] " << c.displayJapanese;
    EXPECT_EQ(choice.known, c.known) << "[" << c.setting << "]";
  }
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set decides, as for any POSIX program.
TEST(LanguageChoice, LocaleVariables) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool japanese;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, "ja_JP.UTF-8", "C.UTF-8", true},
      {"C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
      {"ja_JP.eucJP", nullptr, "en_US.UTF-8", true},
      {"", "", "ja", true},
      {"", "en_GB.UTF-8", "ja_JP.UTF-8", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "j", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleIsJapanese(c.lcAll, c.lcMessages, c.lang), c.japanese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace tavrel
