#!/usr/bin/env bash
# End-to-end test of the control box and the logo picker under Wine and Xvfb, on a fresh prefix.
# Usage: e2e.sh <build-dir> <program-to-drive> [arguments...]
#   e.g. e2e.sh build/h-w32dlg build/h-w32dlg/lumivane_dialogs_demo.exe
#        e2e.sh build/h-win32 build/h-win32/lumivane.scr /c
# <build-dir> holds lumivane_dialog_driver.exe. Prints one line per check and "N passed, M failed";
# exits non-zero on any failure. Works in <build-dir>/dialogs-e2e (prefix, log, screenshots
# setup.png and picker.png).
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <program-to-drive> [arguments...]" >&2
  exit 2
fi
build=$(realpath "$1")
program=$(realpath "$2")
shift 2
driver="$build/lumivane_dialog_driver.exe"
work="$build/dialogs-e2e"

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

for f in "$driver" "$program"; do
  [ -f "$f" ] || { fail "missing $f"; finish; }
done

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

display=""
for n in 61 62 63 64 65 66 67 68 69; do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || { fail "no free X display between :61 and :69"; finish; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1
  kill "$xvfb_pid" >/dev/null 2>&1
  wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.2; done
[ -e "/tmp/.X11-unix/X$display" ] || { fail "Xvfb :$display did not start"; finish; }

wineboot -i >"$work/wineboot.log" 2>&1
# With no window manager on the display, Wine draws the frames and captions itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$work/wineboot.log" 2>&1
wineserver -w

# A drive the system lists but cannot open: its letter points at a plain file.
touch "$work/not-a-folder"
ln -sfn "$work/not-a-folder" "$WINEPREFIX/dosdevices/q:"

handshake=$(winepath -w "$work/shot" 2>/dev/null)
win_program=$(winepath -w "$program" 2>/dev/null)
wine "$driver" --handshake "$handshake" --unreadable-drive Q: "$win_program" "$@" >"$work/driver.log" 2>&1 &
driver_pid=$!

# Each .ready file marks a moment to photograph; deleting it lets the driver go on.
end=$(( $(date +%s) + 300 ))
while kill -0 "$driver_pid" 2>/dev/null && [ "$(date +%s)" -lt "$end" ]; do
  for ready in "$work"/shot-*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    name=${name#shot-}
    title=$(head -n 1 "$ready" | tr -d '\r')
    sleep 0.5  # let the dialog finish painting
    # The whole screen, and the dialog itself: a root grab can miss owned windows' contents.
    xwd -root -silent | convert xwd:- "$work/$name-screen.png" 2>>"$work/convert.log"
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && xwd -id "$id" -silent | convert xwd:- "$work/$name.png" 2>>"$work/convert.log"
    rm -f "$ready"
  done
  sleep 0.2
done
if kill -0 "$driver_pid" 2>/dev/null; then
  fail "the driver did not finish within 5 minutes"
  kill "$driver_pid" >/dev/null 2>&1
fi
wait "$driver_pid" 2>/dev/null
driver_pid=""

tr -d '\r' <"$work/driver.log" | grep -E '^(ok  |FAIL) ' | while IFS= read -r line; do echo "$line"; done
passed=$((passed + $(tr -d '\r' <"$work/driver.log" | grep -c '^ok  ')))
failed=$((failed + $(tr -d '\r' <"$work/driver.log" | grep -c '^FAIL ')))
tr -d '\r' <"$work/driver.log" | grep -qE '^[0-9]+ passed, [0-9]+ failed$' ||
  { fail "the driver ended without its summary (see $work/driver.log)"; }

for shot in setup picker; do
  if [ -s "$work/$shot.png" ]; then pass "screenshot $work/$shot.png"; else fail "screenshot $shot.png"; fi
done
finish
