#!/usr/bin/env bash
# End to end: the real tavrel.exe under Wine, on its own Xvfb in a fresh Wine prefix, with the
# loopback transport (--link-tcp) and NMEA on COM7, a COM port bound to a socat pty pair whose
# other end gpsd reads. carunit-sim plays the car unit through a whole session:
#   1. handshake byte for byte, with a rejected step-1 reply and a step-21 reply split over
#      two writes; keep-alives answered; bad checksums, wrong lengths and unknown commands
#      dropped; a satellite route and a dead-reckoning stretch; home, menu and back buttons,
#      a long back hold (LongPressFrame), media keys; a touch; then silence: Step1Frame again,
#      and the host closes the connection and waits again;
#   2. a new connection: the handshake again, one home press, and a pause while the window is
#      read and photographed;
#   3. a third connection, during which the window is closed (quit prompt, Yes): the program
#      ends within 10 s and closes the connection.
# Checked beside the simulator's own checks: the status lines and the detail text (carUnitLine,
# hostLine, linkLine, detailText), the keys a low-level keyboard hook sees, the NMEA bytes on
# the pty and gpsd's reports (check_session.py), and that Yes in the quit prompt ends the
# program.
# usage: e2e_test.sh <tavrel.exe> <carunit-sim.exe> <keyhook.exe> <winprobe.exe> <output dir>
# TAVREL_E2E_DISPLAYS="FIRST LAST" picks the range of display numbers for its Xvfb.
set -u
tavrel=$(readlink -f "$1")
sim=$(readlink -f "$2")
keyhook=$(readlink -f "$3")
probe=$(readlink -f "$4")
mkdir -p "$5" && out=$(cd "$5" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../env.sh"

started=$(date +%s)
work=$(mktemp -d "$out/e2e-run.XXXXXX")
shot=$out/e2e-tavrel-window.png
passed=0

# On exit, after a failed step too (die): the last lines of the logs when anything failed, the
# count, the clean-up; the logs are kept unless the whole suite ran and passed.
finish() {
  local status=$?
  if [ $failures -gt 0 ] || [ "${e2e_complete:-0}" != 1 ]; then
    for f in tavrel.err sim1.log sim2.log keyhook.err probe.err gpsd.log; do
      [ -s "$work/$f" ] && { echo "--- $f (last lines)"; tail -n 15 "$work/$f"; }
    done
  fi
  echo "end to end: $passed passed, $failures failed ($(elapsed))"
  tavrel_cleanup
  rm -rf "$work/prefix"
  if [ $failures -eq 0 ] && [ "${e2e_complete:-0}" = 1 ]; then
    rm -rf "$work"
  else
    echo "logs kept in $work" >&2
  fi
  exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM

elapsed() { echo "$(($(date +%s) - started)) s"; }
ok() { passed=$((passed + 1)); echo "ok      $*"; }
# expect_probe <what> <winprobe commands...>: the commands must succeed.
expect_probe() {
  local what=$1
  shift
  if tavrel_probe "$probe" "$@"; then ok "$what"; else fail "$what: $(cat "$work/probe.err")"; fi
}
shown() { tr -d '\r' <"$work/probe.out"; }

tavrel_use_work "$work"
read -r first last <<<"${TAVREL_E2E_DISPLAYS:-240 279}"
tavrel_xvfb 1280x1024 "$first" "$last" "$work" || die "Xvfb"
tavrel_make_prefix "$work/wineboot.log" && tavrel_configure_prefix "$work" || die "a fresh Wine prefix"
tavrel_write_settings COM7 || die "the settings file"
tavrel_bind_com 7 "$work" "$work/com7.raw" || die "COM7 on a pty"
tavrel_start_gpsd "$work/tty7" "$work/gpsd.json" "$work" || die "gpsd"
port=$(tavrel_free_port) || die "a free TCP port"
echo "== prefix ready ($(elapsed)); tavrel.exe --link-tcp $port on $DISPLAY, NMEA on COM7"

tavrel_start_program 480 "$tavrel" --link-tcp "$port"
for _ in $(seq 24); do
  tavrel_probe "$probe" wait-window 5 && break
  tavrel_alive "$tavrel_exe_pid" || die "tavrel.exe ended at its start: $(tail -n 5 "$work/tavrel.err")"
done
tavrel_probe "$probe" wait-window 1 || die "the main window did not appear within 120 s: $(cat "$work/probe.err")"
expect_probe "car unit line names the loopback car unit" wait-text carUnitLine "車載器:\\t\\t[127.0.0.1:$port]" 30
expect_probe "host line waits for a connection" wait-text hostLine "rfcomm ホスト:\\t接続待ち...*" 30
tavrel_start_keyhook "$keyhook" "$work/keys.txt" 400 || die "keyhook"

# --- first connection -----------------------------------------------------------------------
sim_run() {  # sim_run <log> <seconds> <options...>: in the background, pid in sim_pid
  local log=$1 seconds=$2
  shift 2
  timeout -k 5 "$seconds" wine "$sim" --connect "127.0.0.1:$port" "$@" >"$log" 2>"$log.err" </dev/null &
  sim_pid=$!
  tavrel_pids+=($sim_pid)
}
sim_says() { grep -Fqx "$2" "$1"; }
sim_end() {  # sim_end <log> <seconds>: waits for the simulator; its exit code
  tavrel_wait $(($2 * 10)) tavrel_gone "$sim_pid" || return 124
  wait "$sim_pid"
}

echo "== first connection ($(elapsed))"
sim_run "$work/sim1.log" 300 --reject-once 1 --split-reply 21 --speedup 4 --route-seconds 12 \
  --scenario keep-alive,malformed,route,dead-reckoning,buttons,media \
  --script "$(tavrel_winpath "$here/session.txt")" --scenario silent
tavrel_wait 600 sim_says "$work/sim1.log" "info handshake complete" || die "no handshake: $(tail -n 3 "$work/sim1.log")"

handshake=$(sed -n '1,/^info handshake complete$/p' "$work/sim1.log" | grep '^recv ')
expected_handshake="recv Step1Frame 9F 02 00 00 00 9F 03
recv Step1Frame 9F 02 00 00 00 9F 03
recv Step21Frame 9F 02 00 01 01 00 9F 03
recv Step21Frame 9F 02 00 01 01 00 9F 03
recv Step21Frame 9F 02 00 01 01 00 9F 03
recv Step22Frame 9F 02 06 01 07 9F 03
recv KeepAliveReplyFrame 9F 02 63 20 03 00 40 9F 03
recv Step3Frame 9F 02 06 00 06 9F 03"
if [ "$handshake" = "$expected_handshake" ]; then
  ok "handshake byte for byte: Step1Frame again after the rejected reply, Step21Frame after each part of the split reply"
else
  fail "handshake frames differ"
  diff <(echo "$expected_handshake") <(echo "$handshake")
fi
expect_probe "link line shows the link complete" wait-text linkLine "\\t\\t<リンク完了>" 10
expect_probe "host line shows the loopback peer" wait-text hostLine "rfcomm ホスト:\\t[0000:7f000001:ch.*" 5
if shown | grep -qE '^rfcomm ホスト:\\t\[0000:7f000001:ch\.[0-9]+\]から接続されました$'; then
  ok "host line: connected from 0000:7f000001 and the peer's port"
else
  fail "host line: $(shown)"
fi

tavrel_wait 1800 sim_says "$work/sim1.log" "info silent: no more frames and no answers" ||
  die "the session did not reach its silent part: $(tail -n 3 "$work/sim1.log")"
# Everything before the silence has been handled (the last keep-alive was answered).
tavrel_probe "$probe" text detailText && shown >"$work/detail1.txt" || fail "detail text: $(cat "$work/probe.err")"
tavrel_probe "$probe" text linkLine && [ "$(shown)" = '\t\t<リンク完了>' ] &&
  ok "link line still shows the link complete while the car unit is silent" ||
  fail "link line while the car unit is silent: $(shown)"

sim_end "$work/sim1.log" 90
rc=$?
if [ $rc -eq 0 ]; then
  ok "carunit-sim, first connection: every check passed (exit 0)"
else
  fail "carunit-sim, first connection: exit $rc, $(grep -m1 '^fail' "$work/sim1.log")"
fi
count() { grep -c "$1" "$work/sim1.log"; }
echo "        keep-alive replies $(count '^recv KeepAliveReplyFrame'), frames that had to be dropped $(count 'must be dropped\|: dropped'), long presses $(count '^recv LongPressFrame')"
grep -qx 'recv LongPressFrame 9F 02 52 00 00 52 9F 03' "$work/sim1.log" &&
  ok "a long back hold made the program send LongPressFrame" || fail "no LongPressFrame"
sed -n '/^info silent/,$p' "$work/sim1.log" | grep -qx 'recv Step1Frame 9F 02 00 00 00 9F 03' &&
  grep -qx 'info the host closed the connection' "$work/sim1.log" &&
  ok "silent car unit: Step1Frame sent again, then the connection closed" ||
  fail "silent car unit: $(sed -n '/^info silent/,$p' "$work/sim1.log" | tr '\n' '|')"
expect_probe "host line waits again after the lost link" wait-text hostLine "rfcomm ホスト:\\t接続待ち...*" 20

# --- second connection ----------------------------------------------------------------------
echo "== second connection ($(elapsed))"
sim_run "$work/sim2.log" 120 --scenario home --script "$(tavrel_winpath "$here/linger.txt")"
tavrel_wait 600 sim_says "$work/sim2.log" "info handshake complete" ||
  die "no second handshake: $(tail -n 3 "$work/sim2.log")"
tavrel_wait 100 sim_says "$work/sim2.log" "info script $(tavrel_winpath "$here/linger.txt")" ||
  fail "the second connection did not reach its pause"
# One winprobe run for all the reads, so that they fit well inside the connection's pause.
if tavrel_probe "$probe" wait-text linkLine "\\t\\t<リンク完了>" 10 text carUnitLine text hostLine text detailText; then
  ok "a new connection completes the handshake again"
else
  fail "a new connection completes the handshake again: $(cat "$work/probe.err")"
fi
[ "$(shown | sed -n 2p)" = "車載器:\\t\\t[127.0.0.1:$port]" ] && ok "car unit line unchanged" ||
  fail "car unit line: $(shown | sed -n 2p)"
shown | sed -n 3p | grep -qE '^rfcomm ホスト:\\t\[0000:7f000001:ch\.[0-9]+\]から接続されました$' &&
  ok "host line: connected again" || fail "host line after the new connection: $(shown | sed -n 3p)"
shown | sed -n '4,$p' >"$work/detail2.txt"
if tavrel_screenshot "$probe" "$shot"; then ok "screenshot of the window: $shot"; else fail "no screenshot"; fi
sim_end "$work/sim2.log" 60
rc=$?
if [ $rc -eq 0 ]; then
  ok "carunit-sim, second connection: every check passed (exit 0)"
else
  fail "carunit-sim, second connection: exit $rc, $(grep -m1 '^fail' "$work/sim2.log")"
fi

# --- keys -----------------------------------------------------------------------------------
# Home: the Windows key. Menu and back: the default chords (Alt, Ctrl, Shift down with the
# extended flag, F11 or F12 down and up, Shift, Ctrl, Alt up). The long back hold sends no
# chord at its release, and the home press right after it taps nothing; the next one does.
# Media: play/pause, next, previous (codes 1, 2, 5 and 0xFF nothing). The second connection:
# one more home tap. The media keys' scan codes depend on the layout and are not compared.
tap() { printf 'vk=%s scan=%s ext=0 up=0 injected=1\nvk=%s scan=%s ext=0 up=1 injected=1\n' "$1" "$2" "$1" "$2"; }
chord() {
  printf 'vk=A4 scan=38 ext=1 up=0 injected=1\nvk=A2 scan=1D ext=1 up=0 injected=1\nvk=A0 scan=2A ext=1 up=0 injected=1\n'
  tap "$1" "$2"
  printf 'vk=A0 scan=2A ext=1 up=1 injected=1\nvk=A2 scan=1D ext=1 up=1 injected=1\nvk=A4 scan=38 ext=1 up=1 injected=1\n'
}
expected_keys=$({
  tap 5B 5B
  chord 7A 57
  chord 7B 58
  tap 5B 5B
  tap B3 media
  tap B0 media
  tap B1 media
  tap 5B 5B
})
keys_complete() { [ "$(grep -c '^vk=' "$work/keys.txt")" -ge "$(echo "$expected_keys" | wc -l)" ]; }
tavrel_wait 50 keys_complete
actual_keys=$(grep '^vk=' "$work/keys.txt" | sed -E 's/ flags=[0-9A-F]+//; s/ msg=.*//; s/^(vk=B[0-3]) scan=[0-9A-F]+/\1 scan=media/')
if [ "$actual_keys" = "$expected_keys" ]; then
  ok "keyboard hook saw the $(echo "$expected_keys" | wc -l) expected key events in order, with their flags"
else
  fail "key events differ (expected, seen):"
  diff <(echo "$expected_keys") <(echo "$actual_keys")
fi

# --- NMEA, gpsd and the detail text ---------------------------------------------------------
# Buttons after the session: every button released, no press pending. Touch: the release of
# session.txt (3000 ms, point count 0, no first point, the stored second point).
sleep 1  # gpsd's report of the last sentences
check_session() {  # check_session <output> <options...>: prints and counts its lines
  python3 "$here/check_session.py" --sim "$work/sim1.log" --sim "$work/sim2.log" \
    --buttons "FF FF FF 00" --touch "3000 0 65535 65535 13398 17767" "${@:2}" >"$1" 2>&1
  cat "$1"
  passed=$((passed + $(grep -c '^ok ' "$1")))
  failures=$((failures + $(grep -c '^FAILED: ' "$1") + $(grep -c Traceback "$1")))
}
check_session "$work/check1.out" --nmea "$work/com7.raw" --gpsd "$work/gpsd.json" --detail "$work/detail1.txt"
echo "        after the new connection:"
check_session "$work/check2.out" --detail "$work/detail2.txt"

# --- closing ----------------------------------------------------------------------------------
# With a car unit connected, so that the stop has a connection worker to end as well.
echo "== closing the window with a car unit connected ($(elapsed))"
sim_run "$work/sim3.log" 120 --script "$(tavrel_winpath "$here/linger.txt")"
tavrel_wait 600 sim_says "$work/sim3.log" "info handshake complete" ||
  die "no third handshake: $(tail -n 3 "$work/sim3.log")"
tavrel_probe "$probe" wait-text linkLine "\\t\\t<リンク完了>" 10 || fail "third link: $(cat "$work/probe.err")"
if tavrel_probe "$probe" close answer yes 15; then
  [ "$(shown | sed -n 2p)" = 'Tavrelを終了しますか？\r\n(いいえでタスクトレイにしまう)\r\n' ] &&
    ok "quit prompt asked and answered Yes" || fail "quit prompt: $(shown | tr '\n' '|')"
else
  fail "no quit prompt: $(cat "$work/probe.err")"
fi
if tavrel_wait 100 tavrel_gone "$tavrel_exe_pid"; then
  ok "tavrel.exe ended within 10 s of Yes"
else
  fail "tavrel.exe still runs 10 s after Yes"
fi
sim_end "$work/sim3.log" 30
rc=$?
if [ $rc -eq 1 ] && grep -qE '^fail .*(closed|close)' "$work/sim3.log"; then
  ok "the car unit's connection was closed on quitting"
else
  fail "the car unit's connection on quitting: exit $rc, $(grep -m1 '^fail' "$work/sim3.log")"
fi
e2e_complete=1

[ $failures -eq 0 ]
