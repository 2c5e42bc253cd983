# Shared by the NMEA port tests: COM ports of the Wine prefix bound to socat pty pairs.
# Sourced, not run. Every wait is bounded; every process started here is ended by its pid.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../tools/env.sh"
tavrel_wine_env

work=$(mktemp -d)
pids=()
links=()

cleanup() {
  local pid link
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  tavrel_end_pids
  for link in "${links[@]}"; do rm -f "$link"; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# bind_com <n>: makes a pty pair and binds COMn of the prefix to one end; the Linux end is
# $work/tty<n>. (Not for $(...): the pair's socat would hold the substitution open.)
bind_com() {
  tavrel_bind_com "$1" "$work" || fail "socat made no pty pair for COM$1"
  links+=("$WINEPREFIX/dosdevices/com$1")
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
