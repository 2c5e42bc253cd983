// The settings file's first writing on Linux (tavreld): UTF-8, LF line ends, serial ports by
// path, and no port at all until the user names one.
#include "settings/DefaultSettings.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavrel {
namespace {

constexpr std::string_view LinuxDefaultSettingsText =
    ";このファイルを書き換えるときはtavreldを一度終了してから行ってください\n"
    ";Stop tavreld (systemctl --user stop tavreld) before you change this file.\n"
    "\n"
    "[config]\n"
    "\n"
    ";NMEAデータを送信するシリアルポート　絶対パスで２つまで設定可能 (例 /dev/ttyUSB0)\n"
    ";既定ではどのポートにも送信しません\n"
    ";NMEA output: up to two serial devices by absolute path; none is set, so none is written.\n"
    ";nmea_send_comm1=/dev/ttyUSB0\n"
    ";nmea_send_comm2=/dev/ttyUSB1\n"
    ";ポートが無いときは10秒ごとに開き直します\n"
    ";A device that is missing, or fails, is tried again every 10 seconds.\n"
    "\n"
    ";NMEAデータをTCPで配信するポート (127.0.0.1のみ、0=配信しない)\n"
    ";NMEA over TCP on 127.0.0.1 (0: off), for programs that connect themselves\n"
    "nmea_tcp_port=10110\n"
    "\n"
    ";NMEAデータをUDPで127.0.0.1のこのポートへ送信 (0=送信しない)\n"
    ";gpsdは gpsd udp://127.0.0.1:10110 で受信します (tavreldの再起動後も受信が続きます)\n"
    ";NMEA as UDP datagrams to 127.0.0.1 on this port (0: off); gpsd reads them with\n"
    ";gpsd udp://127.0.0.1:10110 and keeps them coming across restarts of tavreld\n"
    "nmea_udp_port=10110\n"
    "\n"
    ";位置情報の更新間隔 (1=5Hz 、5=1Hz 、それ以外の値での動作は未定)\n"
    "position_renew_interval=5\n"
    "\n"
    ";方位の更新間隔 (1=5Hz 、5=1Hz 、それ以外の値での動作は未定)\n"
    "degree_renew_interval=5\n"
    "\n"
    ";自立航法時の北南方向への移動補正係数\n"
    "ns_vector_adjust=1.025\n"
    "\n"
    ";自立航法時の東西への移動補正係数\n"
    "ew_vector_adjust=1.025\n"
    "\n"
    ";車載器のモニタロストで電源オフ (0=しない 1=電源オフ 2=休止状態 3=サスペンド)\n"
    "auto_power_off=0\n"
    "\n"
    ";電源オフ、休止またはサスペンドまでの待ち時間 (秒)\n"
    "auto_power_off_wait=30\n"
    "\n"
    ";MENUとBACKボタンのキーコード\n"
    ";左から2～4桁目=1で CTRL ALT SHIFTの同時押し / 下２桁 Windowsの仮想キーコード\n"
    "menu_btn= 0111007A\n"
    "back_btn= 0111007B\n"
    "\n"
    ";車載器が接続するRFCOMMチャンネル (1～30)\n"
    "rfcomm_channel=22\n";

class PosixSettingsFileAccess final : public SettingsFileAccess {
 public:
  bool OpenForReading(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

  bool CreateWithBytes(const std::string& path, std::string_view bytes) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      written = n > 0;
      if (written) done += static_cast<std::size_t>(n);
    }
    written = ::close(fd) == 0 && written;
    if (!written) ::unlink(path.c_str());
    return written;
  }
};

}  // namespace

std::unique_ptr<SettingsFileAccess> CreateSettingsFileAccess() { return std::make_unique<PosixSettingsFileAccess>(); }

std::string_view LoadDefaultSettingsText() { return LinuxDefaultSettingsText; }

}  // namespace tavrel
