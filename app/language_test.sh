#!/usr/bin/env bash
# The program's language under Wine: with an English display language (LC_ALL=C.UTF-8) and no
# language key, no control of the main window, no text of the About box, the quit prompt or the settings window holds a Japanese character, and
# the texts are the table's English ones; the settings window's language field writes the key; with language=ja, and with a Japanese display language
# (LC_ALL=ja_JP.UTF-8) and no key, today's Japanese texts. Leaves screenshots of the English
# window at 96 and 144 DPI and of the Japanese one, for a person to look at.
#
# usage: language_test.sh <tavrel.exe> <winprobe.exe> <screenshot folder>
set -u
tavrel=$1
probe=$2
shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1280x1024 tavrel.exe
locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' ||
  die "no ja_JP.UTF-8 locale (tools/env.sh's tavrel_prepare_locale makes it as root)"
mkdir -p "$shots"

has_japanese() { grep -qP '[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]' <<<"$1"; }

# start <what> <dpi> <host line's start> <screenshot or -> <locale>: Tavrel with
# LC_ALL=<locale> at that DPI, until its host line starts as given; the screenshot then.
start() {
  local what=$1 dpi=$2 host=$3 shot=$4 port
  run_locale=$5
  timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 </dev/null
  tavrel_restart_wineserver
  port=$(tavrel_free_port) || die "no free port"
  LC_ALL=$run_locale timeout -k 5 300 wine "$tavrel" --link-tcp "$port" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
  run_pid=$!
  probe wait-window 60 wait-text hostLine "$host*" 30 >/dev/null || fail "$what: the host line never started with [$host]"
  [ "$shot" = - ] || tavrel_screenshot "$probe" "$shots/$shot" || fail "$what: no screenshot"
}

# finish <what>: the window's caption and controls, the About box and the quit prompt
# (answered Yes) in $got; waits for the end.
finish() {
  got=$(probe texts about 10 close answer yes 10) || fail "$1: the probe"
  timeout 30 tail --pid="$run_pid" -f /dev/null
  printf '%s\n' "$got" >"$tavrel_work/$1.texts"
}

# run <what> <dpi> <host line's start> <screenshot or -> <locale>: start and finish.
run() {
  start "$@"
  finish "$1"
}

japanese_texts=(
  'Tavrel' '現在のウインドウ位置を記憶' 'ステータス' '車載器:\t\t[127.0.0.1:*' 'rfcomm ホスト:\t*' '*' '接続待ちを再開する' '*'
  'INIファイルを開く'
  'バージョン情報 Tavrel_host_win' 'Tavrel_host_win, Version test 0.10 | 車載器のコンパニオン'
  tavrel 'Tavrelを終了しますか？\r\n(いいえでタスクトレイにしまう)\r\n'
)
english_texts=(
  'Tavrel' 'Remember this window position' 'Status' 'Car unit:\t[127.0.0.1:*' 'RFCOMM host:\t*' '*' 'Resume waiting' '*'
  'Open settings file'
  'About Tavrel_host_win' "Tavrel_host_win, Version test 0.10 | The car unit's companion"
  tavrel 'Quit Tavrel?\r\n(No keeps it in the notification area)\r\n'
)

echo "== an English display language, no language key: English, with no Japanese character"
rm -rf "$ini_dir"
start english 96 'RFCOMM host:\t' tavrel-window-en.png C.UTF-8
cmp -s "$ini" "$here/../res/default_settings_en.txt" ||
  fail "the first start in English did not write the English default settings file: $(head -3 "$ini")"
# The settings window of the running copy, in English too; its language field writes the key.
LC_ALL=C.UTF-8 timeout -k 5 90 wine "$tavrel" --settings >/dev/null 2>&1 </dev/null
expect "settings caption" "$(probe settings-wait 30)" "Tavrel settings"
settings=$(probe settings-texts settings-items languageBox settings-text languageBox)
echo "$settings"
tavrel_screenshot_settings() {
  local l t r b
  probe settings-rect >"$tavrel_work/rect" || return 1
  read -r l t r b <"$tavrel_work/rect"
  import -window root "$tavrel_work/screen.png" 2>/dev/null &&
    convert "$tavrel_work/screen.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$shots/settings-window-en.png"
}
tavrel_screenshot_settings || fail "no screenshot of the settings window"
has_japanese "$settings" && fail "a Japanese text in the English settings window: $(grep -P '[\x{3000}-\x{9FFF}\x{FF00}-\x{FFEF}]' <<<"$settings")"
grep -qx 'Japanese' <<<"$settings" || fail "no item Japanese in the language field"
grep -qx 'Automatic (display language)' <<<"$settings" || fail "the language field does not show auto"
probe settings-select languageBox 1 settings-click okButton >/dev/null
expect "language written" "$(tavrel_wait 50 test -n "$(ini_value language)"; ini_value language)" ja
notice=$(probe settings-text noticeText)
expect "restart notice" "$notice" 'Saved. Settings that take effect after a restart: language'
probe settings-click cancelButton settings-gone 10 >/dev/null || fail "the settings window did not close"
finish english
cat "$tavrel_work/english.texts"
has_japanese "$got" && fail "a Japanese text in the English program: $(grep -P '[\x{3000}-\x{9FFF}\x{FF00}-\x{FFEF}]' <<<"$got")"
expect_lines "English" "$got" "${english_texts[@]}"
rm -f "$ini"
run english144 144 'RFCOMM host:\t' tavrel-window-en-144.png C.UTF-8
has_japanese "$got" && fail "a Japanese text in the English program at 144 DPI"
expect_lines "English at 144 DPI" "$got" "${english_texts[@]}"

echo "== language=ja with an English display language: today's texts"
tavrel_ini '[config]' language=ja
run ja-key 96 'rfcomm ホスト:\t' tavrel-window-ja.png C.UTF-8
cat "$tavrel_work/ja-key.texts"
expect_lines "language=ja" "$got" "${japanese_texts[@]}"

echo "== language=en with a Japanese display language: English"
tavrel_ini '[config]' language=en
run en-key 96 'RFCOMM host:\t' - ja_JP.UTF-8
has_japanese "$got" && fail "a Japanese text with language=en"

echo "== a Japanese display language (ja_JP.UTF-8), no key: today's texts"
rm -f "$ini"
run ja-locale 96 'rfcomm ホスト:\t' - ja_JP.UTF-8
cmp -s "$ini" "$here/../res/default_settings.txt" ||
  fail "the first start in Japanese did not write the Shift-JIS default settings file"
expect_lines "ja_JP.UTF-8" "$got" "${japanese_texts[@]}"

echo "== a language the program does not know: as auto"
tavrel_ini '[config]' language=fr
run fr-key 96 'RFCOMM host:\t' - C.UTF-8

tavrel_verdict "language"
