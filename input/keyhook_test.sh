#!/usr/bin/env bash
# Real SendInput events from the key injector, as a low-level keyboard hook in another
# process sees them; and the touch path running on a system without touch injection.
#   keyhook_test.sh <input-probe.exe> <keyhook.exe> <build dir>
set -u
probe=$1
keyhook=$2
build=$3
wine=${WINE:-wine}
. "$(dirname "$0")/../tools/env.sh"
tavrel_wine_env
tavrel_temp_work "$build"
work=$tavrel_work

# stop <what>: the output so far, and the test ends.
stop() {
  for f in "$work"/*; do echo "--- $(basename "$f")"; cat "$f"; done >&2
  die "$@"
}

events="$work/events.txt"
win_events=$(tavrel_winpath "$events")
timeout -k 5 240 "$wine" "$keyhook" "$win_events" 200 >"$work/keyhook.out" 2>"$work/keyhook.err" </dev/null &
tavrel_pids+=($!)
tavrel_wait 1200 grep -q '^# ready' "$events" 2>/dev/null || stop "keyhook did not get its hook in place"

timeout -k 5 120 "$wine" "$probe" keys >"$work/keys.out" 2>"$work/keys.err" </dev/null
rc=$?
[ $rc -eq 0 ] || stop "input-probe keys ended with $rc"
grep -q '^keys done' "$work/keys.out" || stop "input-probe keys did not finish"

# No touch functions under Wine: the touch path must run through and inject nothing.
timeout -k 5 120 "$wine" "$probe" touch >"$work/touch.out" 2>"$work/touch.err" </dev/null
rc=$?
[ $rc -eq 0 ] || stop "input-probe touch ended with $rc"
grep -q '^touch done' "$work/touch.out" || stop "input-probe touch did not keep running"
# Bound at run time, never imported: otherwise the program would not load without them.
if x86_64-w64-mingw32-objdump -p "$probe" | grep -E 'InitializeTouchInjection|InjectTouchInput'; then
  stop "the touch functions are imported statically"
fi

# Home tap; the default menu chord (Alt, Ctrl, Shift down with the extended flag, F11 down and
# up, Shift, Ctrl, Alt up with the extended flag); no tap for the home press right after the
# chord; a tap for the next one; play/pause. Scan codes are those of a PC keyboard.
expected="vk=5B scan=5B ext=0 up=0 injected=1
vk=5B scan=5B ext=0 up=1 injected=1
vk=A4 scan=38 ext=1 up=0 injected=1
vk=A2 scan=1D ext=1 up=0 injected=1
vk=A0 scan=2A ext=1 up=0 injected=1
vk=7A scan=57 ext=0 up=0 injected=1
vk=7A scan=57 ext=0 up=1 injected=1
vk=A0 scan=2A ext=1 up=1 injected=1
vk=A2 scan=1D ext=1 up=1 injected=1
vk=A4 scan=38 ext=1 up=1 injected=1
vk=5B scan=5B ext=0 up=0 injected=1
vk=5B scan=5B ext=0 up=1 injected=1
vk=B3 ext=0 up=0 injected=1
vk=B3 ext=0 up=1 injected=1"
count_events() { [ "$(grep -c '^vk=' "$events")" -ge 14 ]; }
tavrel_wait 300 count_events || stop "fewer key events than expected"
# The media key's scan code depends on the keyboard layout: not compared.
actual=$(grep '^vk=' "$events" | sed -E 's/ flags=[0-9A-F]+//; s/ msg=.*//; s/^(vk=B3) scan=[0-9A-F]+/\1/')
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2
  stop "key events differ"
fi
echo "keyhook saw the expected 14 events; touch path ran without touch injection"
tavrel_verdict "key hook"
