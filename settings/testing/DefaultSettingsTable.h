#pragma once
// The default settings text, line by line, as it must read once decoded from Shift-JIS.
#include <array>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::array<std::string_view, 36> DefaultSettingsLines = {
    ";このファイルを上書きするときはTavrelを一度終了してから行ってください",
    "",
    "[config]",
    "",
    ";NMEAデータを送信するシリアルポート名　２つまで設定可能",
    "nmea_send_comm1=CNCA0",
    ";nmea_send_comm2=CNCA1",
    "",
    ";位置情報の更新間隔 (1=5Hz 、5=1Hz 、それ以外の値での動作は未定)",
    "position_renew_interval=5",
    "",
    ";方位の更新間隔 (1=5Hz 、5=1Hz 、それ以外の値での動作は未定)",
    "degree_renew_interval=5",
    "",
    ";自立航法時の北南方向への移動補正係数",
    "ns_vector_adjust=1.025",
    "",
    ";自立航法時の東西への移動補正係数",
    "ew_vector_adjust=1.025",
    "",
    ";車載器のモニタロストでwindowsシャットダウン (0= しない 1=シャットダウン 2=休止状態)",
    "auto_power_off=0",
    "",
    ";シャットダウンまたは休止までの待ち時間",
    "auto_power_off_wait=30",
    "",
    ";MENUとBACKボタンのキーコード",
    ";左から2～4桁目=1で CTRL ALT SHIFTの同時押し / 下２桁 仮想キーコード",
    ";最上位桁= 1 or 2でマウスホイール操作(1=増加 2=減算 / 下４桁がホイール増減値になる)※ホイール操作は未実装",
    "menu_btn= 0111007A",
    "back_btn= 0111007B",
    "",
    "",
    "[window]",
    "top=32",
    "left=32",
};

// The whole text with CR LF after every line, the last included.
inline std::string DefaultSettingsUtf8(std::string_view lineEnd = "\r\n") {
  std::string text;
  for (std::string_view line : DefaultSettingsLines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

}  // namespace tavrel
