#include "check/CheckTexts.h"

#include <iterator>

namespace tavrel {
namespace {

struct Entry {
  CheckTextId id;
  const char* text;
};

// id -> text. An NG text ends with the one thing to do.
constexpr Entry Texts[] = {
    {CheckTextId::AdminYes, "管理者として動いています"},
    {CheckTextId::AdminNo, "管理者として動いていません。tavrel.exe を管理者として実行してください"},
    {CheckTextId::RadioOn, "Bluetooth の無線はオンです"},
    {CheckTextId::RadioOff,
     "Bluetooth の無線がオフです。「設定」→「Bluetooth とデバイス」で Bluetooth をオンにしてください"},
    {CheckTextId::RadioNone,
     "Bluetooth の無線が見つかりません。アダプタを差し、「デバイス マネージャー」でドライバを確かめてください"},
    {CheckTextId::CarUnitAuthenticated, "車載器 %s (%s) はペアリング済みで認証されています"},
    {CheckTextId::CarUnitNotAuthenticated,
     "車載器 %s (%s) は認証されていません。「Bluetooth とデバイス」で削除し、ペアリングし直してください"},
    {CheckTextId::CarUnitNotAuthenticatedAllowed,
     "車載器 %s (%s) は認証されていません (bt_authenticate=0 で接続できます)"},
    {CheckTextId::CarUnitNone,
     "ペアリングした車載器がありません。「Bluetooth とデバイス」→「デバイスの追加」で車載器をペアリングしてください"},
    {CheckTextId::HandsFreeRunning,
     "ハンズフリーサービス %s は実行中です (Tavrel が接続の前に再起動し、接続後に止めます)"},
    {CheckTextId::HandsFreeStopped, "ハンズフリーサービス %s は停止中です (Tavrel が接続を待つ間に起動します)"},
    {CheckTextId::HandsFreeNone, "ハンズフリーサービスはこのパソコンにありません (制御なしで接続できます)"},
    {CheckTextId::HandsFreeUnknown,
     "ハンズフリーサービスの状態を読めません。「サービス」(services.msc) で %s が無効になっていないか確かめてください"},
    {CheckTextId::PortNotSet, "NMEA のシリアルポートは設定されていません"},
    {CheckTextId::PortPresent, "%s があり、空いています"},
    {CheckTextId::PortInUseByTavrel, "%s があり、動いている Tavrel が書き込みます"},
    {CheckTextId::PortHeld,
     "%s はほかのプログラムが使っています。そのプログラムを閉じるか、別のポートを設定してください"},
    {CheckTextId::PortMissing,
     "%s がありません。仮想シリアルポートを作り、「デバイス マネージャー」の「ポート (COM と "
     "LPT)」で名前を確かめてください"},
    {CheckTextId::MonitorFound, "車載器のモニタ: %s 拡大率 %s"},
    {CheckTextId::MonitorNone,
     "車載器のモニタ (720x480、800x480、1280x720) "
     "がありません。車載器をつなぎ、「設定」→「ディスプレイ」で「表示画面を拡張する」を選んでください"},
    {CheckTextId::LogonTaskThisCopy, "ログオン時の自動起動はこの tavrel.exe (%s) を起動します"},
    {CheckTextId::LogonTaskOtherCopy,
     "ログオン時の自動起動が別の tavrel.exe (%s) を起動します。tavrel.exe --autostart on で登録し直してください"},
    {CheckTextId::LogonTaskNotProtected,
     "この tavrel.exe (%s) は保護された場所にありません。MSI でインストールし直し、その tavrel.exe を使ってください"},
    {CheckTextId::LogonTaskNone, "ログオン時の自動起動は登録されていません"},
    {CheckTextId::LogonTaskUnknown,
     "タスク スケジューラに問い合わせできません (%s)。「サービス」で Task Scheduler を確かめてください"},
    {CheckTextId::PowerOff, "自動電源オフは使いません"},
    {CheckTextId::PowerAvailable, "自動電源オフ (%s) はこのパソコンで使えます"},
    {CheckTextId::PowerMissing, "自動電源オフ (%s) はこのパソコンで使えません (%s)。設定で別の動作を選んでください"},
    {CheckTextId::PowerModeShutDown, "シャットダウン"},
    {CheckTextId::PowerModeHibernate, "休止状態"},
    {CheckTextId::PowerModeSuspend, "スリープ"},
    {CheckTextId::SettingsInRange, "設定ファイル %s を読みました。値はすべて範囲内です"},
    {CheckTextId::SettingsNoFile, "設定ファイル %s はありません (既定の値で動きます)"},
    {CheckTextId::SettingsOutOfRange,
     "設定ファイル %s の範囲外の値: %s。タスクバーのアイコンのメニュー「設定...」で直してください"},
    {CheckTextId::SettingsOutOfRangeLinux,
     "設定ファイル %s の範囲外の値: %s。テキストエディタで直し、tavreld を再起動してください"},
    {CheckTextId::LinkNone, "車載器とはまだつながっていません"},
    {CheckTextId::LinkLast, "前回のリンク: %s から %s 秒、受信 %s フレーム。遅れ (p50/p99/最大) %s"},
    {CheckTextId::BluetoothdPresent, "bluetoothd はシステムバスにいます (org.bluez)"},
    {CheckTextId::BluetoothdMissing,
     "bluetoothd が動いていません。sudo systemctl enable --now bluetooth を実行してください"},
    {CheckTextId::AdapterPowered, "アダプタ %s はオンです"},
    {CheckTextId::AdapterOff, "アダプタ %s がオフです。bluetoothctl power on を実行してください"},
    {CheckTextId::AdapterNone,
     "Bluetooth アダプタがありません。アダプタを差し、rfkill list で止められていないか確かめてください"},
    {CheckTextId::CarUnitTrusted, "車載器 %s (%s) はペアリング済みで信頼されています"},
    {CheckTextId::CarUnitNotTrusted, "車載器 %s (%s) は信頼されていません。bluetoothctl trust %s を実行してください"},
    {CheckTextId::CarUnitNoneLinux,
     "ペアリングした車載器がありません。bluetoothctl で pair と trust を実行してください"},
    {CheckTextId::UinputWritable, "/dev/uinput に書き込めます"},
    {CheckTextId::UinputMissing, "/dev/uinput がありません。sudo modprobe uinput を実行してください"},
    {CheckTextId::UinputDenied,
     "/dev/uinput に書き込めません。sudo udevadm trigger を実行するか、PC を再起動してください"},
    {CheckTextId::DevicePortWritable, "%s があり、書き込めます"},
    {CheckTextId::DevicePortMissing, "%s がありません。アダプタを差すか、設定のポート名を確かめてください"},
    {CheckTextId::DevicePortDenied,
     "%s に書き込めません。sudo usermod -aG dialout $USER を実行し、ログインし直してください"},
    {CheckTextId::FeedOff, "NMEA の TCP 配信は使いません (nmea_tcp_port=0)"},
    {CheckTextId::FeedTcp, "NMEA を TCP 127.0.0.1:%s で配信します。gpsd には: gpsd tcp://127.0.0.1:%s"},
    {CheckTextId::InhibitGranted, "logind は走行中のスリープ抑止を認めます"},
    {CheckTextId::InhibitRefused,
     "logind がスリープ抑止を認めません。デスクトップのセッションからログインし直してください"},
    {CheckTextId::ServiceEnabled, "ユーザーサービス tavreld は有効です (linger なし: ログインで起動します)"},
    {CheckTextId::ServiceEnabledLinger, "ユーザーサービス tavreld は有効で、linger によりログインなしで起動します"},
    {CheckTextId::ServiceDisabled,
     "ユーザーサービス tavreld が有効ではありません。systemctl --user enable --now tavreld を実行してください"},
    {CheckTextId::CheckUsage, "コマンドラインが正しくありません。使い方: tavrel.exe --check --out ファイル名"},
    {CheckTextId::ReportNotWritten, "診断の結果をファイル %s に書けませんでした"},
};

}  // namespace

std::string CheckText(CheckTextId id, std::initializer_list<std::string_view> args) {
  const char* format = "";
  for (const Entry& entry : Texts) {
    if (entry.id == id) format = entry.text;
  }
  std::string text;
  auto next = args.begin();
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next != args.end()) text += *next++;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace tavrel
