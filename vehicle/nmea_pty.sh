# Shared by the NMEA port tests: COM ports of the Wine prefix bound to socat pty pairs.
# Sourced, not run. Every wait is bounded; every process started here is ended by its pid.
set -u
export WINEPREFIX="${WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

work=$(mktemp -d)
pids=()
links=()

cleanup() {
  local pid link
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  for link in "${links[@]}"; do rm -f "$link"; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# wait_for <tenths of a second> <command...>: true once the command succeeds.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# bind_com <n>: makes a pty pair and binds COMn of the prefix to one end; the Linux end is
# $work/tty<n>. (Not for $(...): the pair's socat would hold the substitution open.)
bind_com() {
  local n=$1
  socat PTY,raw,echo=0,link="$work/com$n" PTY,raw,echo=0,link="$work/tty$n" >/dev/null 2>"$work/socat$n.err" &
  pids+=($!)
  wait_for 100 test -e "$work/tty$n" -a -e "$work/com$n" || fail "socat made no pty pair for COM$n"
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$(readlink -f "$work/com$n")" "$WINEPREFIX/dosdevices/com$n"
  links+=("$WINEPREFIX/dosdevices/com$n")
}

# probe <exe> <args...>: runs the probe under Wine, output in $work/probe.out.
probe() {
  local exe=$1
  shift
  timeout -k 10 120 "${WINE:-wine}" "$exe" "$@" >"$work/probe.out" 2>"$work/probe.err" </dev/null ||
    fail "probe exited with $? ($(cat "$work/probe.err"))"
}

# nmea <text between $ and *>: the sentence with its checksum and CR LF.
nmea() {
  local text=$1 sum=0 i
  for ((i = 0; i < ${#text}; i++)); do
    sum=$((sum ^ $(printf '%d' "'${text:i:1}")))
  done
  printf '$%s*%02X\r\n' "$text" "$sum"
}
