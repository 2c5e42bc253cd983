# The one shell library of test.sh, run.sh, the shell tests and the end-to-end suite: packages,
# Xvfb, Wine prefixes (made, configured, one wineserver kept alive), pty pairs bound to COM
# ports, gpsd, and bounded waits. Sourced, not run. Every wait is bounded; every process
# started here is recorded by its pid and ended by tavrel_end_pids or tavrel_stop.

tavrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tavrel_pids=()
tavrel_xvfb_pids=()

TAVREL_PACKAGES=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine wine64 xvfb x11-utils x11-apps
  imagemagick xdotool socat gpsd gpsd-clients python3 fonts-noto-cjk clang libclang-rt-14-dev procps locales
  unzip clang-format pkg-config libsystemd-dev dbus python3-dbus python3-dbusmock)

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

# A locale with a decimal comma, so the test that settings numbers ignore the C locale runs.
tavrel_prepare_locale() {
  locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return 0
  [ "$(id -u)" = 0 ] || return 0
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
  return 0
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

# tavrel_xvfb <width>x<height> <first> <last> [log dir]: an Xvfb of that size on the first free
# display number of the range; sets DISPLAY. May be called again for another screen.
tavrel_xvfb() {
  local size=$1 n pid log=/dev/null
  [[ $size == *x*x* ]] || size=${size}x24
  for n in $(seq "$2" "$3"); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    [ -n "${4:-}" ] && log=$4/xvfb$n.log
    Xvfb :$n -screen 0 "$size" -nolisten tcp >"$log" 2>&1 </dev/null &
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
  trap 'tavrel_stop' EXIT
}

# tavrel_wine_env [prefix]: the Wine environment of every run, for the given prefix (its own
# wineserver), else for $WINEPREFIX, else for the shared prefix under build/.
tavrel_wine_env() {
  if [ -n "${1:-}" ]; then
    export WINEPREFIX=$1
    unset WINESERVER
  else
    export WINEPREFIX="${WINEPREFIX:-$tavrel_root/build/wineprefix}"
  fi
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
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
  trap 'tavrel_stop' EXIT
}

# tavrel_fresh_wine: a new temporary folder $fresh_work for a fresh prefix ($fresh_work/prefix,
# made by tavrel_make_prefix once a display is up) and the test's files; on exit the prefix's
# wineserver, the Xvfbs and the processes started here end and the folder goes.
tavrel_fresh_wine() {
  fresh_work=$(mktemp -d)
  tavrel_wine_env "$fresh_work/prefix"
  trap tavrel_fresh_cleanup EXIT
}

tavrel_fresh_cleanup() {
  WINEPREFIX=$fresh_work/prefix timeout 30 wineserver -k >/dev/null 2>&1 </dev/null
  tavrel_end_pids
  tavrel_stop_xvfb
  rm -rf "$fresh_work"
}

# tavrel_bind_com <n> <dir> [dump file]: a pty pair; COMn of $WINEPREFIX is one end,
# <dir>/tty<n> the other (for Linux programs). With a dump file, everything that passes is also
# written there. (Not for $(...): the pair's socat would hold the substitution open.)
tavrel_bind_com() {
  local n=$1 dir=$2
  socat ${3:+-r "$3"} PTY,raw,echo=0,link="$dir/com$n" PTY,raw,echo=0,link="$dir/tty$n" \
    >/dev/null 2>"$dir/socat$n.log" </dev/null &
  tavrel_pids+=($!)
  tavrel_wait 100 test -e "$dir/tty$n" -a -e "$dir/com$n" ||
    { echo "socat made no pty pair for COM$n" >&2; return 1; }
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$(readlink -f "$dir/com$n")" "$WINEPREFIX/dosdevices/com$n"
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

# Ends the processes started here (socat, gpsd), waiting for each a bounded time.
tavrel_end_pids() {
  local pid
  for pid in "${tavrel_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${tavrel_pids[@]}"; do
    timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null
    kill -9 "$pid" 2>/dev/null
  done
  tavrel_pids=()
  return 0
}

tavrel_stop_xvfb() {
  local pid
  for pid in "${tavrel_xvfb_pids[@]}"; do kill "$pid" 2>/dev/null; done
  tavrel_xvfb_pids=()
  return 0
}

tavrel_stop() {
  wineserver -k >/dev/null 2>&1 || true
  tavrel_end_pids
  tavrel_stop_xvfb
}

# tavrel_probe_helpers: for a shell test that works the window through winprobe (the program
# in $probe, output under $fresh_work), defines
#   fail <text>                        reports a failure and counts it in $failures
#   probe <winprobe commands...>       winprobe's answers, one per line (read from a file)
#   expect <what> <got> <wanted>       a wanted text ending in * matches a prefix, one starting
#                                      with * a suffix; every other character stands for itself
#   expect_lines <what> <got> <wanted lines...>
tavrel_probe_helpers() {
  failures=0
  fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
  }
  probe() {
    timeout -k 5 120 wine "$probe" "$@" >"$fresh_work/probe.out" 2>"$fresh_work/probe.err" </dev/null
    local rc=$?
    cat "$fresh_work/probe.out"
    grep '^winprobe:' "$fresh_work/probe.err" >&2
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
