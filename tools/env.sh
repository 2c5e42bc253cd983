# The one shell library of test.sh, run.sh, the shell tests and the end-to-end suite: packages,
# Xvfb, Wine prefixes (made, configured, one wineserver kept alive), a work folder, pty pairs
# bound to COM ports, gpsd, the programs under test and the probes that read them, bounded
# waits and failed checks. Sourced, not run; nothing else is sourced. Every wait is bounded;
# every process started here, or by a test that adds its pid to tavrel_pids, is ended by
# tavrel_cleanup, the one clean-up.

tavrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tavrel_pids=()        # every process to end at the clean-up
tavrel_xvfb_pids=()
tavrel_links=()       # COM ports bound in a prefix that outlives the test
tavrel_work=          # the test's folder: logs, pty links, a fresh prefix
tavrel_work_owned=0   # 1: made here, removed at the clean-up
tavrel_prefix_owned=0 # 1: the prefix's wineserver is ended at the clean-up
tavrel_exe_pid=       # the program started by tavrel_start_program

# A failed check: one line "FAILED: <what>" on standard error, counted in $failures. die: a
# failed step that everything after it needs; the test ends at once. tavrel_verdict <name>:
# the test's last line and its status.
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
die() {
  fail "$@"
  exit 1
}
tavrel_verdict() {
  if [ "$failures" -eq 0 ]; then
    echo "$1: all checks passed"
    return 0
  fi
  echo "$1: $failures checks failed" >&2
  return 1
}

TAVREL_PACKAGES=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine wine64 xvfb x11-utils x11-apps
  imagemagick xdotool socat gpsd gpsd-clients python3 fonts-noto-cjk clang libclang-rt-14-dev procps locales
  unzip clang-format pkg-config libsystemd-dev dbus python3-dbus python3-dbusmock systemd
  wixl msitools osslsigncode python3-olefile openssl
  dpkg-dev lintian file g++-aarch64-linux-gnu qemu-user-static)
# tavreld for arm64 car PCs: the target's own libraries through Debian's multiarch, so the
# cross build links against them and dpkg-shlibdeps finds the packages that own them.
TAVREL_ARM64_PACKAGES=(libsystemd-dev:arm64 libstdc++6:arm64 libgcc-s1:arm64)

tavrel_install_packages() {
  local missing=()
  for p in "${TAVREL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages (run as root to install them): ${missing[*]}" >&2
    return 1
  fi
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The arm64 packages, after `dpkg --add-architecture arm64` where it is not there yet.
tavrel_install_arm64_packages() {
  local missing=()
  for p in "${TAVREL_ARM64_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing arm64 packages (run as root to add the architecture and install them): ${missing[*]}" >&2
    return 1
  fi
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64 || return 1
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The locales the tests need: one with a decimal comma, so the test that settings numbers
# ignore the C locale runs; a Japanese one, for a Japanese display language under Wine.
tavrel_prepare_locale() {
  local name
  for name in de_DE ja_JP; do
    locale -a 2>/dev/null | grep -qix "$name.utf8" && continue
    [ "$(id -u)" = 0 ] || continue
    localedef -i $name -f UTF-8 $name.UTF-8 >/dev/null 2>&1 || true
  done
  return 0
}

# tavrel_display_language ja|en: the display language Wine reports to the programs started
# from here on (GetUserDefaultUILanguage follows LC_MESSAGES; Japanese needs the ja_JP.UTF-8
# locale, which tavrel_prepare_locale makes); the character set stays UTF-8. Every Wine test
# starts with Japanese, the language the program's texts were first written in.
tavrel_display_language() {
  local ctype=${LC_ALL:-${LC_CTYPE:-${LANG:-C.UTF-8}}}
  [[ $ctype == *[Uu][Tt][Ff]*8 ]] || ctype=C.UTF-8
  unset LC_ALL
  export LC_CTYPE=$ctype
  case $1 in
    ja) export LC_MESSAGES=ja_JP.UTF-8 ;;
    *) export LC_MESSAGES=C.UTF-8 ;;
  esac
}

# tavrel_wait <tenths of a second> <command...>: true once the command succeeds.
tavrel_wait() {
  local tenths=$1 tavrel_i
  shift
  for ((tavrel_i = 0; tavrel_i < tenths; tavrel_i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# tavrel_xvfb <screens> <first> <last> [log dir]: an Xvfb on the first free display number of
# the range; sets DISPLAY. <screens>: one size (<width>x<height>[x<depth>]), or several sizes
# separated by commas, which become the monitors of one desktop (Xinerama heads). May be
# called again for another display.
tavrel_xvfb() {
  local size n pid log=/dev/null i=0 screens=()
  IFS=, read -ra sizes <<<"$1"
  for size in "${sizes[@]}"; do
    [[ $size == *x*x* ]] || size=${size}x24
    screens+=(-screen $((i++)) "$size")
  done
  [ ${#sizes[@]} -gt 1 ] && screens+=(+xinerama)
  for n in $(seq "$2" "$3"); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    [ -n "${4:-}" ] && log=$4/xvfb$n.log
    Xvfb :$n "${screens[@]}" -nolisten tcp >"$log" 2>&1 </dev/null &
    pid=$!
    if tavrel_wait 100 tavrel_xvfb_answers $pid $n && tavrel_xvfb_answers $pid $n; then
      tavrel_xvfb_pids+=($pid)
      export DISPLAY=:$n
      return 0
    fi
    kill $pid 2>/dev/null
  done
  echo "no free display in :$2-:$3 for Xvfb $1" >&2
  return 1
}

# tavrel_xvfb_answers <pid> <n>: display n answers, and from this Xvfb, not one that took the
# number first.
tavrel_xvfb_answers() { kill -0 "$1" 2>/dev/null && DISPLAY=:$2 xdpyinfo >/dev/null 2>&1; }

# Starts Xvfb when there is no display; the screen size can be set with TAVREL_SCREEN.
tavrel_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  tavrel_xvfb "${TAVREL_SCREEN:-1280x1024x24}" 90 120 || return 1
  trap tavrel_cleanup EXIT
}

# tavrel_wine_env [prefix]: the Wine environment of every run, for the given prefix (its own
# wineserver), else for $WINEPREFIX, else for the shared prefix under build/.
tavrel_wine_env() {
  if [ -n "${1:-}" ]; then
    export WINEPREFIX=$1
    unset WINESERVER
    tavrel_prefix_owned=1
  else
    export WINEPREFIX="${WINEPREFIX:-$tavrel_root/build/wineprefix}"
  fi
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  tavrel_display_language ja
  mkdir -p "$WINEPREFIX"
}

# tavrel_make_prefix [log]: creates $WINEPREFIX (10 to 30 s) with the current DISPLAY, unless
# it exists.
tavrel_make_prefix() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 240 wineboot -i >"${1:-/dev/null}" 2>&1 </dev/null
    timeout 60 wineserver -w </dev/null
  fi
  [ -f "$WINEPREFIX/system.reg" ] || { echo "the Wine prefix $WINEPREFIX was not created" >&2; return 1; }
}

# tavrel_winpath <linux path>: the same file as Wine's Z: drive names it.
tavrel_winpath() { echo "Z:$(readlink -f "$1" | tr / '\\')"; }

# tavrel_configure_prefix <work dir>: the prefix reports Windows 10 (a new one says Windows 7,
# and the program wants 8 or later), draws its own window frames (Xvfb has no window manager)
# and renders Japanese: the dialog fonts the program names are replaced by Noto Sans CJK JP
# (the fixed-pitch gothic by its monospaced cut, as on Windows), and the fonts Wine uses for
# captions and message boxes fall back to it for the characters they lack.
tavrel_configure_prefix() {
  local reg=$1/prefix.reg font="Noto Sans CJK JP" mono="Noto Sans Mono CJK JP" link name
  # A REG_MULTI_SZ value: UTF-16 with two closing NULs, as hex bytes.
  link=$(printf '%s\0\0' "NotoSansCJK-Regular.ttc,$font" | iconv -f UTF-8 -t UTF-16LE |
    od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g')
  local lines=("Windows Registry Editor Version 5.00" ""
    '[HKEY_CURRENT_USER\Software\Wine]' '"Version"="win10"' ""
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' ""
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    "\"ＭＳ ゴシック\"=\"$mono\"" "\"MS Gothic\"=\"$mono\"" "\"ＭＳ Ｐゴシック\"=\"$font\""
    "\"MS PGothic\"=\"$font\"" "\"MS UI Gothic\"=\"$font\"" "\"Meiryo\"=\"$font\"" ""
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]')
  for name in Tahoma "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI"; do
    lines+=("\"$name\"=hex(7):$link")
  done
  { printf '\xff\xfe'; printf '%s\r\n' "${lines[@]}" | iconv -f UTF-8 -t UTF-16LE; } >"$reg" || return 1
  timeout 60 wine regedit /S "$(tavrel_winpath "$reg")" >/dev/null 2>&1 </dev/null
  timeout 60 wineserver -w </dev/null
  grep -q 'Noto Sans CJK JP' "$WINEPREFIX/user.reg" || { echo "the font settings did not reach the prefix" >&2; return 1; }
}

# tavrel_wine_setting <key under HKCU\Software\Wine> <name> <text>: one setting of the prefix.
tavrel_wine_setting() {
  timeout 60 wine reg add "HKCU\\Software\\Wine\\$1" /v "$2" /d "$3" /f >/dev/null 2>&1 </dev/null
}

# Keeps the prefix's wineserver running between Wine programs, so each start is quick.
tavrel_keep_wineserver() { timeout 30 wineserver -p >/dev/null 2>&1 </dev/null; }

# Ends the prefix's wineserver, so that the next program sees the current DISPLAY anew.
tavrel_restart_wineserver() {
  timeout 30 wineserver -k >/dev/null 2>&1 </dev/null
  timeout 30 wineserver -w >/dev/null 2>&1 </dev/null
  return 0
}

# The shared Wine prefix under build/ (or $WINEPREFIX), created once, and one wineserver kept
# alive for the run.
tavrel_start_wine() {
  tavrel_wine_env
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== creating the Wine prefix $WINEPREFIX"
    tavrel_make_prefix || return 1
  fi
  tavrel_keep_wineserver
  tavrel_prefix_owned=1
  trap tavrel_cleanup EXIT
}

# tavrel_temp_work [parent]: a new temporary folder $tavrel_work for the test's files, removed
# with everything else at the clean-up on exit.
tavrel_temp_work() {
  tavrel_work=$(mktemp -d ${1:+"$1/tavrel-test.XXXXXX"})
  tavrel_work_owned=1
  trap tavrel_cleanup EXIT
}

# tavrel_use_work <dir>: $tavrel_work is this folder (kept), with its own prefix <dir>/prefix.
tavrel_use_work() {
  tavrel_work=$1
  mkdir -p "$tavrel_work"
  tavrel_wine_env "$tavrel_work/prefix"
}

# tavrel_fresh_wine: a temporary $tavrel_work with a fresh prefix $tavrel_work/prefix (made by
# tavrel_make_prefix once a display is up); on exit the prefix's wineserver, the Xvfbs and the
# processes started here end and the folder goes.
tavrel_fresh_wine() {
  tavrel_temp_work
  tavrel_wine_env "$tavrel_work/prefix"
}

# tavrel_window_test <screens> [exe...]: everything a test of the window needs before its first
# program: a fresh prefix on its own Xvfb (tavrel_xvfb's screens), booted, configured (Windows
# 10, Japanese fonts, frames drawn by Wine: tavrel_configure_prefix, the one place the version
# is set), a UTF-8 locale (winprobe's arguments and answers are UTF-8) with a Japanese display
# language, the probe helpers for
# winprobe in $probe, and the settings folder $ini_dir (not made: a first start makes it) with
# the settings file's path in $ini, `tavrel_ini` to write it and `ini_value <key>` to read
# it. Each exe named runs unmanaged: with no window manager on
# Xvfb, Wine waits two seconds for one whenever a managed window is hidden, and draws an
# unmanaged window itself, caption included.
tavrel_window_test() {
  local exe
  export LC_ALL=C.UTF-8  # made LC_CTYPE by tavrel_display_language
  tavrel_fresh_wine
  tavrel_xvfb "$1" 170 230 "$tavrel_work" || die "no Xvfb"
  tavrel_make_prefix "$tavrel_work/wineboot.log" || die "no Wine prefix"
  tavrel_configure_prefix "$tavrel_work" || die "the prefix could not be configured"
  tavrel_probe_helpers
  shift
  for exe in "$@"; do tavrel_wine_setting "AppDefaults\\$exe\\X11 Driver" Managed N; done
  ini_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Tavrel"
  ini="$ini_dir/tavrel_config.ini"
  tavrel_ini() { mkdir -p "$ini_dir" && printf '%s\r\n' "$@" >"$ini"; }  # one line per argument
  ini_value() { tr -d '\r' <"$ini" | sed -n "s/^$1=//p"; }
}

# tavrel_bind_com <n> <dir> [dump file]: a pty pair; COMn of $WINEPREFIX is one end,
# <dir>/tty<n> the other (for Linux programs). With a dump file, everything that passes is also
# written there. The binding goes at the clean-up. (Not for $(...): the pair's socat would hold
# the substitution open.)
tavrel_bind_com() {
  local n=$1 dir=$2
  socat ${3:+-r "$3"} PTY,raw,echo=0,link="$dir/com$n" PTY,raw,echo=0,link="$dir/tty$n" \
    >/dev/null 2>"$dir/socat$n.log" </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 100 test -e "$dir/tty$n" -a -e "$dir/com$n" ||
    { echo "socat made no pty pair for COM$n" >&2; return 1; }
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$(readlink -f "$dir/com$n")" "$WINEPREFIX/dosdevices/com$n"
  tavrel_links+=("$WINEPREFIX/dosdevices/com$n")
}

# tavrel_nmea <text between $ and *>: the sentence with its checksum and CR LF.
tavrel_nmea() {
  local text=$1 sum=0 i
  for ((i = 0; i < ${#text}; i++)); do
    sum=$((sum ^ $(printf '%d' "'${text:i:1}")))
  done
  printf '$%s*%02X\r\n' "$text" "$sum"
}

tavrel_port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# tavrel_free_port: a TCP port on 127.0.0.1 that nothing listens on.
tavrel_free_port() {
  local candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 40000))
    tavrel_port_answers "$candidate" || { echo "$candidate"; return 0; }
  done
  return 1
}

# tavrel_start_gpsd <tty> <report file> <log dir>: gpsd reads the tty (never writes it: -b),
# and gpspipe writes its JSON reports to the file.
tavrel_start_gpsd() {
  local gpsd port
  gpsd=$(command -v gpsd || echo /usr/sbin/gpsd)
  port=$(tavrel_free_port) || { echo "no free port for gpsd" >&2; return 1; }
  "$gpsd" -N -n -b -S "$port" -F "$3/gpsd.sock" "$1" >"$3/gpsd.log" 2>&1 </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 100 tavrel_port_answers "$port" ||
    { echo "gpsd does not listen on $port: $(cat "$3/gpsd.log")" >&2; return 1; }
  gpspipe -w "127.0.0.1:$port" >"$2" 2>"$3/gpspipe.log" </dev/null &
  tavrel_pids+=($!)
}

# tavrel_alive <pid>, tavrel_gone <pid>
tavrel_alive() { kill -0 "$1" 2>/dev/null; }
tavrel_gone() { ! kill -0 "$1" 2>/dev/null; }

# tavrel_appdata: the prefix user's roaming application-data folder.
tavrel_appdata() { ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming 2>/dev/null | grep -v /Public/ | head -1; }

# tavrel_write_settings <COM port name>: tavrel_config.ini as the user would edit it.
tavrel_write_settings() {
  local dir
  dir="$(tavrel_appdata)/Tavrel"
  [ -n "$(tavrel_appdata)" ] || { echo "no application-data folder in the prefix" >&2; return 1; }
  mkdir -p "$dir"
  printf '%s\r\n' '[config]' "nmea_send_comm1=$1" 'position_renew_interval=5' \
    'degree_renew_interval=5' 'ns_vector_adjust=1.025' 'ew_vector_adjust=1.025' \
    'auto_power_off=0' 'auto_power_off_wait=30' 'menu_btn=0111007A' 'back_btn=0111007B' \
    '' '[window]' 'top=32' 'left=32' >"$dir/tavrel_config.ini"
}

# tavrel_start_keyhook <keyhook.exe> <events file> <seconds>: waits until the hook is in place.
tavrel_start_keyhook() {
  : >"$2"
  timeout -k 5 $(($3 + 30)) wine "$1" "$(tavrel_winpath "$2")" "$3" \
    >"$tavrel_work/keyhook.out" 2>"$tavrel_work/keyhook.err" </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 1200 grep -q '^# ready' "$2" || { echo "keyhook did not get its hook in place" >&2; return 1; }
}

# tavrel_start_program <seconds> <exe> <args...>: a program under Wine for at most that long,
# in the background; its pid in $tavrel_exe_pid, its output in $tavrel_work/tavrel.out and .err.
tavrel_start_program() {
  local seconds=$1
  shift
  timeout -k 5 "$seconds" wine "$@" >"$tavrel_work/tavrel.out" 2>"$tavrel_work/tavrel.err" </dev/null &
  tavrel_exe_pid=$!
  tavrel_pids+=($tavrel_exe_pid)
}

# tavrel_probe <probe.exe> <args...>: a probe under Wine to its end (at most 120 s); its
# answers in $tavrel_work/probe.out, its complaints in probe.err; its exit code.
tavrel_probe() {
  local exe=$1
  shift
  timeout -k 5 120 wine "$exe" "$@" >"$tavrel_work/probe.out" 2>"$tavrel_work/probe.err" </dev/null
}

# tavrel_screenshot <winprobe.exe> <png>: the main window, cut from the screen.
tavrel_screenshot() {
  local l t r b
  tavrel_probe "$1" rect || return 1
  read -r l t r b < <(tr -d '\r' <"$tavrel_work/probe.out")
  import -window root "$tavrel_work/screen.png" 2>/dev/null || return 1
  convert "$tavrel_work/screen.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage "$2"
}

# The one clean-up, on exit: the processes in tavrel_pids (asked, then after a bounded wait
# ended), the wineserver of a prefix made or kept for this run (not the shared one a test
# merely uses), the Xvfbs, the COM bindings of a kept prefix, and the work
# folder when it was made here.
tavrel_cleanup() {
  local pid link
  trap '' INT TERM
  for pid in "${tavrel_pids[@]}"; do kill "$pid" 2>/dev/null; done
  if [ "$tavrel_prefix_owned" = 1 ] && [ -d "${WINEPREFIX:-}" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 </dev/null
  fi
  for pid in "${tavrel_pids[@]}"; do
    timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null
    kill -9 "$pid" 2>/dev/null
  done
  tavrel_pids=()
  for pid in "${tavrel_xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done
  tavrel_xvfb_pids=()
  for link in "${tavrel_links[@]}"; do rm -f "$link"; done
  tavrel_links=()
  if [ "$tavrel_work_owned" = 1 ] && [ -n "$tavrel_work" ]; then
    rm -rf "$tavrel_work"
    tavrel_work_owned=0
  fi
  return 0
}

# tavrel_probe_helpers: for a shell test that works the window through winprobe (the program
# in $probe, output under $tavrel_work), defines
#   probe <winprobe commands...>       winprobe's answers, one per line (read from a file)
#   expect <what> <got> <wanted>       a wanted text ending in * matches a prefix, one starting
#                                      with * a suffix; every other character stands for itself
#   expect_lines <what> <got> <wanted lines...>
#   ended_within <seconds>             $ended is the started program's exit code, "never" when
#                                      it still runs then (and it is quit the user's way, so
#                                      that the next case starts on its own); called in the
#                                      test's shell, as a subshell cannot wait for its child
tavrel_probe_helpers() {
  ended=
  ended_within() {
    local start=$SECONDS
    while tavrel_alive "$tavrel_exe_pid"; do
      if [ $((SECONDS - start)) -gt "$1" ]; then
        ended=never
        probe quit 30 >/dev/null
        wait "$tavrel_exe_pid"
        return
      fi
      sleep 0.2
    done
    wait "$tavrel_exe_pid"
    ended=$?
  }
  probe() {
    tavrel_probe "$probe" "$@"
    local rc=$?
    cat "$tavrel_work/probe.out"
    grep '^winprobe:' "$tavrel_work/probe.err" >&2
    return $rc
  }
  expect() {
    if [[ "$3" == *'*' ]]; then
      [[ "$2" == "${3%\*}"* ]] && return 0
    elif [[ "$3" == '*'* ]]; then
      [[ "$2" == *"${3#\*}" ]] && return 0
    else
      [[ "$2" == "$3" ]] && return 0
    fi
    fail "$1: got [$2], wanted [$3]"
  }
  expect_lines() {
    local what=$1 got=$2 i=0 wanted
    shift 2
    local lines
    mapfile -t lines <<<"$got"
    for wanted in "$@"; do
      expect "$what, answer $((i + 1))" "${lines[$i]:-}" "$wanted"
      i=$((i + 1))
    done
  }
}
