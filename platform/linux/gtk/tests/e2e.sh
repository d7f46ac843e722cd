#!/usr/bin/env bash
# End-to-end checks of the GTK control box and logo picker in their own Xvfb display.
# Usage: e2e.sh <native-build-dir> [<folder to keep the screenshots in>]
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <native-build-dir> [shots-dir]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd) || exit 2
find_bin() { # the program in the build folder, wherever the build put it
  local f
  f=$(find "$BUILD" -maxdepth 3 -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1)
  echo "$f"
}
VIEW=$(find_bin gtk_dialogs_view_check)
SHOTS=$(find_bin gtk_dialogs_shots)
SETTINGS=$(find_bin lumivane-settings)

. "$(dirname "$0")/../../../../scripts/lib/e2e.sh"
need_tools Xvfb xwd convert xdotool
for f in "$VIEW" "$SHOTS" "$SETTINGS"; do
  [ -n "$f" ] || abort "the dialog programs are not built in $BUILD"
done

TMP=$(mktemp -d)
KEEP=${2:-}
APP_PID=
e2e_begin "$TMP"
on_exit rm -rf "$TMP"
start_x 1024x768x24
note "display $DISPLAY"
export XDG_CONFIG_HOME="$TMP/config"
export NO_AT_BRIDGE=1
INI="$XDG_CONFIG_HOME/lumivane/lumivane.ini"
ini_value() { sed -n "s/^$1=//p" "$INI" 2>/dev/null | head -n 1; }

# 1. The dialogs driven through GTK: one line per test.
"$VIEW" >"$TMP/view.log" 2>&1
while read -r line; do
  case "$line" in
    "[       OK ] "*) pass "view: $(echo "${line#*] }" | cut -d' ' -f1)" ;;
    "[  FAILED  ] "*" ms)") fail "view: $(echo "${line#*] }" | cut -d' ' -f1)" ;;
  esac
done <"$TMP/view.log"
grep -q "^\[  PASSED  \]\|^\[  FAILED  \]" "$TMP/view.log" || { fail "view: the test program did not finish"; cat "$TMP/view.log"; }
grep -B2 -A8 "Failure" "$TMP/view.log" | head -60

# 2. Pictures of both dialogs, for looking at: they must exist and not be blank.
mkdir -p "$TMP/shots/pics/holiday" "$TMP/shots/pics/logos"
touch "$TMP/shots/LOGO.BMP" "$TMP/shots/banner.bmp" "$TMP/shots/notes.txt"
if "$SHOTS" "$TMP/shots" >"$TMP/shots.log" 2>&1; then
  for f in control-box logo-picker; do
    spread=$(convert "$TMP/shots/$f.png" -colorspace Gray -format "%[fx:standard_deviation]" info: 2>/dev/null)
    if awk -v s="${spread:-0}" 'BEGIN { exit !(s > 0.05) }'; then pass "shot: $f"; else fail "shot: $f is blank"; fi
  done
else
  fail "shots: $(cat "$TMP/shots.log")"
fi

# 3. The program on the user's settings file: it seeds the file, shows the box, and OK ends it.
"$SETTINGS" >"$TMP/settings.log" 2>&1 &
APP_PID=$!
track "$APP_PID"
WIN=$(timeout 10 xdotool search --sync --name "^Lumivane Control Box" 2>/dev/null | head -n 1)
if [ -n "$WIN" ]; then pass "lumivane-settings shows the control box"; else fail "lumivane-settings shows no window"; fi
seeded() { [ "$(ini_value SetReg)" = 2 ] && [ "$(ini_value MouseSens)" = 4 ] && [ "$(ini_value DisableSoundIn)" = 600 ]; }
wait_for 5 seeded && pass "the settings file is seeded" || fail "the settings file is not seeded: $(cat "$INI" 2>/dev/null)"
xwd -root -silent | convert xwd:- "$TMP/root.png" 2>/dev/null && pass "root window shot" || fail "root window shot"
# "Show on every monitor": ticked on a fresh file, and every click stored at once. The box's place
# in the window comes from the shots program, which lays the same box out on this display.
check "a fresh settings file shows the show on every monitor" test "$(ini_value AllMonitors)" = 1
place=$(awk '$1 == "chkEveryMonitor" { print $2, $3, $4, $5 }' "$TMP/shots/controls.txt" 2>/dev/null)
if [ -n "$WIN" ] && [ -n "$place" ]; then
  read -r cx cy cw ch <<<"$place"
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  click_every_monitor() { xdotool mousemove $((X + cx + cw / 2)) $((Y + cy + ch / 2)) click 1; }
  all_monitors_is() { [ "$(ini_value AllMonitors)" = "$1" ]; }
  click_every_monitor
  check "a click on \"Show on every monitor\" stores 0 at once" wait_for 2 all_monitors_is 0
  click_every_monitor
  check "a second click stores 1 again" wait_for 2 all_monitors_is 1
else
  fail "the place of \"Show on every monitor\" is not known (controls.txt: $(cat "$TMP/shots/controls.txt" 2>/dev/null))"
fi
if [ -n "$WIN" ]; then
  # OK sits in the bottom right corner, 10 pixels in from the border.
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 25)) click 1
fi
if ! wait_for 5 pid_ended "$APP_PID"; then
  fail "OK does not end lumivane-settings"
else
  wait "$APP_PID"
  rc=$?
  APP_PID=
  [ "$rc" -eq 0 ] && pass "OK ends lumivane-settings" || fail "lumivane-settings ended with $rc: $(cat "$TMP/settings.log")"
fi

# 4. Without a display the program says so and fails.
out=$(DISPLAY=:0.99 "$SETTINGS" 2>&1)
rc=$?
[ "$rc" -ne 0 ] && echo "$out" | grep -q "cannot open the display" && pass "no display: a clear failure" ||
  fail "no display: rc $rc, '$out'"

if [ -n "$KEEP" ]; then
  mkdir -p "$KEEP" && cp "$TMP/shots/"*.png "$TMP/root.png" "$KEEP/" 2>/dev/null
fi
finish
