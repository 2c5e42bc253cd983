#!/usr/bin/env bash
# Per-monitor DPI awareness under Wine, in a fresh prefix on own Xvfb screens: the manifest of
# the built program declares per-monitor v2 beside the old dpiAware; with the prefix's LogPixels
# at 144 the window is laid out at about 1.5 times its size at 96 (nothing of ours fixes a pixel
# size), its window reports per-monitor awareness (v2 where Wine tells v2 apart; Wine 8 does
# not), the saved position is read back and written as the same pixels the window stands on,
# and the power watch finds an 800 x 480 screen beside the main one at 144 DPI.
# Wine 8 gives one DPI to every monitor, scales nothing for an unaware process and reports a
# window of a program without any awareness in its manifest as per-monitor aware too, so only
# the manifest check tells the new awareness from the old; the rest guards the scaling and the
# pixel grid against what the program itself could break.
#
# usage: dpi_scaling_test.sh <tavrel.exe> <winprobe.exe>
set -u
tavrel=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe
# Xvfb's RandR shows one output however many screens it has; its Xinerama heads are the monitors.
tavrel_wine_setting 'X11 Driver' UseXRandR N


echo "== the manifest of the built program"
probe manifest "$(tavrel_winpath "$tavrel")" >"$tavrel_work/manifest.xml" || fail "no manifest in $tavrel"
got=$(python3 - "$tavrel_work/manifest.xml" <<'EOF'
import sys, xml.etree.ElementTree as ET
settings = ET.parse(sys.argv[1]).getroot().find(
    "{urn:schemas-microsoft-com:asm.v3}application/{urn:schemas-microsoft-com:asm.v3}windowsSettings")
if settings is None:
    sys.exit("no windowsSettings")
aware = settings.find("{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware")
awareness = settings.find("{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness")
print(aware.text.strip() if aware is not None else "(none)")
# Windows takes the first value it knows, case-insensitively.
print(",".join(v.strip().lower() for v in awareness.text.split(",")) if awareness is not None else "(none)")
EOF
)
expect_lines manifest "$got" true/pm permonitorv2,permonitor

# run_at <LogPixels> <support log line> <screens>: Tavrel on a new Xvfb (tavrel_xvfb's screens)
# with the prefix at that DPI; writes the window's rectangle and its DPI line to
# $tavrel_work/run<LogPixels>, waits (30 s at most) for the line in the support log, then moves
# the window to 300 200, saves the position and quits.
run_at() {
  local dpi=$1 line=$2
  tavrel_xvfb "$3" 170 230 "$tavrel_work" || { fail "no Xvfb for $3"; return 1; }
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 </dev/null
  tavrel_restart_wineserver
  tavrel_ini '[config]' auto_power_off=4 auto_power_off_wait=1 diag_log=1 '[window]' left=100 top=100
  rm -f "$ini_dir/tavrel.log"
  local port
  port=$(tavrel_free_port) || { fail "no free port"; return 1; }
  timeout -k 5 300 wine "$tavrel" --link-tcp "$port" >"$tavrel_work/tavrel$dpi.out" 2>&1 </dev/null &
  local pid=$!
  probe wait-window 60 wait-text hostLine 'rfcomm ホスト:\t接続待ち...*' 30 rect dpi >"$tavrel_work/run$dpi" ||
    fail "the window at $dpi DPI"
  tavrel_wait 300 grep -q "$line" "$ini_dir/tavrel.log" 2>/dev/null ||
    fail "no \"$line\" in the support log at $dpi DPI: $(cat "$ini_dir/tavrel.log")"
  probe move 300 200 click savePositionButton sleep 500 quit 60 >/dev/null || fail "quit at $dpi DPI"
  timeout 30 tail --pid="$pid" -f /dev/null
}

echo "== at 96 DPI"
run_at 96 'power watch: waiting' 1280x1024
out96=$(cat "$tavrel_work/run96")
echo "$out96"
echo "== at 144 DPI, with a car unit's 800 x 480 screen beside the main one"
run_at 144 'power watch: car unit monitor seen' 1280x1024,800x480
out144=$(cat "$tavrel_work/run144")
echo "$out144"
expect "saved left at 144 DPI" "$(ini_value left)" 300
expect "saved top at 144 DPI" "$(ini_value top)" 200

read -r l96 t96 r96 b96 < <(sed -n 3p <<<"$out96")
read -r l144 t144 r144 b144 < <(sed -n 3p <<<"$out144")
expect "window corner at 96 DPI" "$l96 $t96" "100 100"
# The saved position is physical pixels: an unaware window would stand at 150 150.
expect "window corner at 144 DPI" "$l144 $t144" "100 100"
ratio() { python3 -c "print(round(($2) / ($1), 3))"; }
w=$(ratio "$r96 - $l96" "$r144 - $l144")
h=$(ratio "$b96 - $t96" "$b144 - $t144")
echo "size at 96: $((r96 - l96)) x $((b96 - t96)), at 144: $((r144 - l144)) x $((b144 - t144)); ratios $w $h"
for r in "$w" "$h"; do
  python3 -c "import sys; sys.exit(not 1.35 <= $r <= 1.65)" || fail "the window at 144 DPI is $r times its size at 96"
done

read -r aware96 v2_96 dpi96 < <(sed -n 4p <<<"$out96")
read -r aware144 v2_144 dpi144 < <(sed -n 4p <<<"$out144")
expect "window DPI at 144" "$dpi144" 144
expect "window DPI at 96" "$dpi96" 96
for a in "$aware96" "$aware144"; do expect "awareness (2: per monitor)" "$a" 2; done
for v in "$v2_96" "$v2_144"; do
  if [ "$v" = - ]; then
    echo "Wine does not tell per-monitor v2 apart"
  else
    expect "per-monitor v2" "$v" 1
  fi
done

tavrel_verdict "dpi scaling"
