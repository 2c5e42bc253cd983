#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix on an own Xvfb: two MSIs built from the package
# folder (this version and a newer one) have the tables and the upgrade rows they should;
# "msiexec /i /qn" installs into C:\Program Files\Tavrel with the Start menu shortcut and the
# uninstall entry; the installed program restricts its DLL search before anything else
# (a relay trace), registers its logon task, and a copy in the user's profile is refused
# (exit code 3); the program-starting custom actions are deferred and unimpersonated, after
# InstallInitialize and before the files go; the newer MSI quits the running copy (its quit
# prompt open) and replaces the older one in place, keeping the task and the settings;
# "msiexec /x /qn" quits the running copy (its settings window open), removes the files, the shortcut, the entry and the task, and keeps the settings and the support log,
# which says the installed copy is protected.
#
# usage: msi_test.sh <package folder> <winprobe.exe> <python with olefile> <version>
set -u
package=$1
probe=$2
python=$3
version=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tools/env.sh"
tavrel_window_test 1024x768

IFS=. read -r major minor patch build <<<"$version"
newer=$major.$minor.$((patch + 1)).$build
msi_old=$tavrel_work/tavrel-$version.msi
msi_new=$tavrel_work/tavrel-$newer.msi
for v in "$version" "$newer"; do
  "$python" "$here/BuildMsi.py" "$here/tavrel.wxs" "$package" "$here/../res/tavrel.ico" "$v" \
    "$tavrel_work/tavrel-$v.msi" 2>"$tavrel_work/wixl.err" || die "BuildMsi.py $v: $(cat "$tavrel_work/wixl.err")"
done

echo "== the tables, the upgrade rows, the product codes"
tables=$(msiinfo tables "$msi_old" 2>/dev/null | sort | paste -sd' ')
for t in Component CustomAction Directory Feature File Icon InstallExecuteSequence Media Property Shortcut Upgrade; do
  [[ " $tables " == *" $t "* ]] || fail "no $t table: $tables"
done
property() { msiinfo export "$1" Property 2>/dev/null | tr -d '\r' | awk -F'\t' -v k="$2" '$1 == k {print $2}'; }
code_old=$(property "$msi_old" ProductCode)
code_new=$(property "$msi_new" ProductCode)
upgrade_code='{73073C77-BFFD-45C4-9E04-1A574C071E97}'
expect "upgrade code" "$(property "$msi_new" UpgradeCode)" "$upgrade_code"
[ -n "$code_old" ] && [ "$code_old" != "$code_new" ] || fail "product codes: '$code_old' and '$code_new'"
upgrade=$(msiinfo export "$msi_new" Upgrade 2>/dev/null | tr -d '\r' | tail -n +4 | sort | paste -sd'|')
expect "upgrade rows" "$upgrade" "$upgrade_code		$newer		1		WIX_UPGRADE_DETECTED|$upgrade_code	$newer			2		WIX_DOWNGRADE_DETECTED"
sequence=$(msiinfo export "$msi_new" InstallExecuteSequence 2>/dev/null | tr -d '\r')
for row in $'QuitRunningCopies\tWIX_UPGRADE_DETECTED OR Installed\t1505' \
  $'RemoveLogonTask\tREMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE\t3450' $'RemoveExistingProducts\t\t1510'; do
  grep -qxF "$row" <<<"$sequence" || fail "the sequence lacks '$row'"
done
# Every action that starts a program (type & 7 == 2) runs in the script (0x400) without
# impersonation (0x800): under UAC an immediate or impersonated one runs as the unelevated
# user, who cannot start a program that asks for administrator rights. And each runs after
# InstallInitialize (1500) and before the files go (RemoveFiles).
remove_files=$(awk -F'\t' '$1 == "RemoveFiles" {print $3}' <<<"$sequence")
starters=0
while IFS=$'\t' read -r action type _; do
  [[ "$type" =~ ^[0-9]+$ ]] && [ $((type & 7)) -eq 2 ] || continue
  starters=$((starters + 1))
  [ $((type & 0xC00)) -eq $((0xC00)) ] || fail "custom action $action (type $type) is not deferred and unimpersonated"
  at=$(awk -F'\t' -v a="$action" '$1 == a {print $3}' <<<"$sequence")
  [ -n "$at" ] && [ "$at" -gt 1500 ] && [ "$at" -lt "$remove_files" ] ||
    fail "custom action $action runs at '$at', not between InstallInitialize and RemoveFiles ($remove_files)"
done < <(msiinfo export "$msi_new" CustomAction 2>/dev/null | tr -d '\r' | tail -n +4)
expect "custom actions that start the program" "$starters" 2
echo "tables: $tables"
echo "size: $(stat -c %s "$msi_old") bytes"

drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/Tavrel"
# The all-users Start menu, or the user's where Wine puts it.
shortcuts() { find "$drive_c/ProgramData" "$drive_c/users" -name Tavrel.lnk -path '*Start Menu/Programs/*' 2>/dev/null; }
task_file="$drive_c/windows/system32/tasks/Tavrel"
settings_dir="$drive_c/users/$(id -un)/AppData/Roaming/Tavrel"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
msiexec() {  # msiexec <args...>: its exit code
  timeout -k 5 300 wine msiexec "$@" >"$tavrel_work/msiexec.out" 2>&1 </dev/null
  echo $?
}
entry() {  # entry <product code>: the uninstall entry's values, nothing when there is none
  local out
  out=$(timeout 60 wine reg query "$uninstall_key\\$1" 2>/dev/null </dev/null) && tr -d '\r' <<<"$out"
}
value() { awk -v k="$1" '$1 == k {sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print}' <<<"$2"; }

echo "== msiexec /i /qn: the files, the shortcut, the uninstall entry"
expect "install exit code" "$(msiexec /i "$(tavrel_winpath "$msi_old")" /qn)" 0
for f in tavrel.exe README-ja-en.txt THIRD-PARTY-NOTICES.txt; do
  cmp -s "$installed/$f" "$package/$f" || fail "C:\\Program Files\\Tavrel\\$f is not the package's"
done
[ -n "$(shortcuts)" ] || fail "no Start menu shortcut"
e=$(entry "$code_old")
expect "entry name" "$(value DisplayName "$e")" Tavrel
expect "entry version" "$(value DisplayVersion "$e")" "$version"
expect "entry publisher" "$(value Publisher "$e")" Tavrel
expect "entry help link" "$(value HelpLink "$e")" 'C:\Program Files\Tavrel\README-ja-en.txt'
# Wine writes no DisplayIcon; Windows takes it from ARPPRODUCTICON and the Icon table.
expect "the entry's icon" "$(property "$msi_old" ARPPRODUCTICON)" tavrel.ico

program='C:\Program Files\Tavrel\tavrel.exe'
tavrel_pid=
start_tavrel() {  # start_tavrel <exe> <args...>
  timeout -k 5 300 wine "$@" >"$tavrel_work/tavrel.out" 2>&1 </dev/null &
  tavrel_pid=$!
}
ended=
ended_with() {  # ended_with <bound in seconds>: $ended is the exit code, "never" after the bound
  local start=$(date +%s)
  while kill -0 "$tavrel_pid" 2>/dev/null; do
    if [ $(($(date +%s) - start)) -gt "$1" ]; then
      kill "$tavrel_pid" 2>/dev/null
      ended=never
      return 1
    fi
    sleep 0.2
  done
  wait "$tavrel_pid"
  ended=$?
}

echo "== the installed program: System32 only for DLLs before anything else, then its logon task"
timeout 60 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'KERNEL32.SetDefaultDllDirectories;KERNEL32.LoadLibraryW;KERNEL32.LoadLibraryExW;KERNEL32.LoadLibraryA;SHELL32.CommandLineToArgvW' \
  /f >/dev/null 2>&1 </dev/null
WINEDEBUG=+relay timeout -k 5 120 wine "$program" --autostart on >"$tavrel_work/autostart.out" 2>"$tavrel_work/relay.err" </dev/null
expect "exit code of --autostart on" "$?" 0
timeout 60 wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null 2>&1 </dev/null
# The program's own calls come from its image (return addresses 0x14xxxxxxx) on its main thread:
# Wine's own programs (explorer.exe, services), which the trace also holds, have their images there too.
main_thread=$(grep -m1 -oE '^[0-9a-f]+:Call KERNEL32\.SetDefaultDllDirectories\(' "$tavrel_work/relay.err" | cut -d: -f1)
first=$(grep -E "^${main_thread:-none}:Call " "$tavrel_work/relay.err" | grep -E 'ret=14[0-9a-f]{7}$' | head -1)
[[ "$first" == *':Call KERNEL32.SetDefaultDllDirectories(00000800) ret='* ]] ||
  fail "the program's first call of these is not SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32): '$first'"
[ -f "$task_file" ] || fail "the installed program registered no task"

echo "== a copy in the user's profile is refused: the reason, exit code 3, the task left alone"
profile_copy="$drive_c/users/$(id -un)/Downloads/tavrel.exe"
mkdir -p "$(dirname "$profile_copy")" && cp "$installed/tavrel.exe" "$profile_copy"
rm -f "$task_file"
start_tavrel "$profile_copy" --autostart on
out=$(probe lone-msgbox 60)
expect "refusal text" "$(sed -n 2p <<<"$out")" 'tavrel.exe がユーザーのフォルダー (デスクトップ、ダウンロード、ドキュメントなど) の中にあります。\r\n*'
ended_with 30
expect "refusal exit code" "$ended" 3
[ -e "$task_file" ] && fail "the copy in the profile registered the task"
timeout -k 5 120 wine "$program" --autostart on >"$tavrel_work/autostart.out" 2>&1 </dev/null ||
  fail "the installed program could not register its task again"

echo "== the newer MSI, the quit prompt open: the running copy quits, the files are replaced, the task and settings stay"
port=47391
start_tavrel "$program" --link-tcp $port
probe wait-window 60 >/dev/null || fail "the installed program showed no window"
# A nested modal loop never sees the main window's end: the quit closes the prompt first.
probe prompt-open 30 >/dev/null || fail "no quit prompt"
tavrel_wait 100 test -f "$settings_dir/tavrel_config.ini" || fail "no settings file"
expect "upgrade exit code" "$(msiexec /i "$(tavrel_winpath "$msi_new")" /qn)" 0
ended_with 60
expect "the running copy during the upgrade" "$ended" 0
[ -n "$(entry "$code_new")" ] || fail "no uninstall entry for $newer"
[ -z "$(entry "$code_old")" ] || fail "the entry of $version stays beside $newer"
expect "entry version after the upgrade" "$(value DisplayVersion "$(entry "$code_new")")" "$newer"
[ -f "$installed/tavrel.exe" ] || fail "no program after the upgrade"
# Windows removes the older product with UPGRADINGPRODUCTCODE set, which keeps the task; Wine
# leaves it out (its msiexec /i {code} REMOVE=ALL), so that removal is made by hand below.
[ -f "$task_file" ] || echo "note: Wine's upgrade removed the logon task: it does not set UPGRADINGPRODUCTCODE"
[ -f "$settings_dir/tavrel_config.ini" ] || fail "the upgrade removed the settings"

# The support log from the next start on: it says whether the installed copy is protected.
sed -i 's/^\[config\]\(\r\?\)$/[config]\1\ndiag_log=1\1/' "$settings_dir/tavrel_config.ini"

echo "== the removal that a major upgrade runs (UPGRADINGPRODUCTCODE set) keeps the task"
timeout -k 5 120 wine "$program" --autostart on >"$tavrel_work/autostart.out" 2>&1 </dev/null ||
  fail "the upgraded program could not register its task"
expect "removal for an upgrade" "$(msiexec /x "$(tavrel_winpath "$msi_new")" /qn UPGRADINGPRODUCTCODE="$code_old")" 0
[ -e "$installed/tavrel.exe" ] && fail "the program stays after the removal for an upgrade"
[ -f "$task_file" ] || fail "the removal for an upgrade removed the logon task"
expect "install again" "$(msiexec /i "$(tavrel_winpath "$msi_new")" /qn)" 0

echo "== msiexec /x /qn, the settings window open: the running copy quits, files, shortcut, entry and task go, settings stay"
start_tavrel "$program" --link-tcp $port
probe wait-window 60 >/dev/null || fail "the upgraded program showed no window"
timeout -k 5 90 wine "$program" --settings >/dev/null 2>&1 </dev/null
probe settings-wait 30 >/dev/null || fail "no settings window"
expect "removal exit code" "$(msiexec /x "$(tavrel_winpath "$msi_new")" /qn)" 0
ended_with 60
expect "the running copy during the removal" "$ended" 0
[ -e "$installed/tavrel.exe" ] && fail "the program stays after the removal"
[ -n "$(shortcuts)" ] && fail "the shortcut stays after the removal"
[ -z "$(entry "$code_new")" ] || fail "the uninstall entry stays after the removal"
[ -e "$task_file" ] && fail "the logon task stays after the removal"
[ -f "$settings_dir/tavrel_config.ini" ] || fail "the removal took the settings"
grep -qF 'autostart: this copy'"'"'s folder is protected: C:\Program Files\Tavrel\tavrel.exe' "$settings_dir/tavrel.log" ||
  fail "the support log does not say that the installed copy is protected (or the removal took it)"

if [ $failures -gt 0 ]; then
  echo "--- msiexec output"; cat "$tavrel_work/msiexec.out"
  echo "--- tavrel output"; cat "$tavrel_work/tavrel.out"
fi
tavrel_verdict "the installer"
