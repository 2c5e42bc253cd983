# Shared set-up for test.sh and run.sh: packages, a display, and one Wine prefix.
# Sourced, not run.

TAVREL_PACKAGES=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine wine64 xvfb x11-utils x11-apps
  imagemagick xdotool socat gpsd gpsd-clients python3 fonts-noto-cjk clang libclang-rt-14-dev procps locales
  unzip)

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

# Starts Xvfb when there is no display; the screen size can be set with TAVREL_SCREEN.
tavrel_start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 "${TAVREL_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
    TAVREL_XVFB_PID=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; return 1; }
    trap 'tavrel_stop' EXIT
    return 0
  done
  echo "no free display number" >&2
  return 1
}

# One Wine prefix under build/, created once, and one wineserver kept alive for the run.
tavrel_start_wine() {
  export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== creating the Wine prefix $WINEPREFIX"
    timeout 180 wineboot -i >/dev/null 2>&1 </dev/null
    timeout 60 wineserver -w
  fi
  wineserver -p >/dev/null 2>&1 </dev/null
  trap 'tavrel_stop' EXIT
}

tavrel_stop() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${TAVREL_XVFB_PID:-}" ] && kill "$TAVREL_XVFB_PID" 2>/dev/null
  return 0
}
