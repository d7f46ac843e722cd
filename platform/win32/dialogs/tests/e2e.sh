#!/usr/bin/env bash
# End-to-end test of the control box and the logo picker under Wine and Xvfb, on a fresh prefix.
# Usage: e2e.sh <build-dir> <program-to-drive> [arguments...]
#   e.g. e2e.sh build/h-w32dlg build/h-w32dlg/lumivane_dialogs_demo.exe
#        e2e.sh build/h-win32 build/h-win32/lumivane.scr /c
# <build-dir> holds lumivane_dialog_driver.exe. Prints one line per check and "N passed, M failed";
# exits non-zero on any failure. Works in <build-dir>/dialogs-e2e (prefix, log, screenshots
# setup.png and picker.png).
# LUMIVANE_DPI=144 (or 192, ...) runs it all at that many pixels to the inch, as a scaled Windows
# display does, in <build-dir>/dialogs-e2e-<dpi> on a screen large enough for the dialogs.
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <program-to-drive> [arguments...]" >&2
  exit 2
fi
build=$(realpath "$1")
program=$(realpath "$2")
shift 2
driver="$build/lumivane_dialog_driver.exe"
dpi="${LUMIVANE_DPI:-}"
work="$build/dialogs-e2e${dpi:+-$dpi}"

. "$(dirname "$0")/../../../../scripts/lib/e2e.sh"
need_files "$driver" "$program"
need_tools Xvfb xwd convert xdotool

e2e_begin "$work"
if [ -n "$dpi" ]; then start_x 2400x1800x24; else start_x 1024x768x24; fi
wine_prefix_ready "$work/prefix" || abort "the Wine prefix could not be made"
# A drive the system lists but cannot open: its letter points at a plain file. Wine reads the
# drive letters when its server starts, so the letter is made before that.
touch "$work/not-a-folder"
ln -sfn "$work/not-a-folder" "$WINEPREFIX/dosdevices/q:"
use_wine_prefix "$work/prefix"
# With no window manager on the display, Wine draws the frames and captions itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$work/wine-setup.log" 2>&1
# Wine takes the system's resolution from here, as Windows does, when a program starts.
if [ -n "$dpi" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$work/wine-setup.log" 2>&1 ||
    abort "LogPixels could not be set to $dpi"
  note "at $dpi dpi"
fi

handshake=$(winepath -w "$work/shot" 2>/dev/null)
win_program=$(winepath -w "$program" 2>/dev/null)
wine "$driver" --handshake "$handshake" --unreadable-drive Q: "$win_program" "$@" >"$work/driver.log" 2>&1 &
driver_pid=$!
track "$driver_pid"

# The picture of a window stays the same between two looks: it has finished painting.
painted() {  # window id, file
  xwd -id "$1" -silent 2>/dev/null | convert xwd:- "$2.next.png" 2>>"$work/convert.log" || return 1
  if [ -f "$2" ] && [ "$(compare -metric AE "$2" "$2.next.png" null: 2>&1 | cut -d' ' -f1)" = 0 ]; then
    rm -f "$2.next.png"
    return 0
  fi
  mv "$2.next.png" "$2"
  return 1
}
# Each .ready file marks a moment to photograph; deleting it lets the driver go on. True when the
# driver has ended.
photograph_moments() {
  local ready name title id
  for ready in "$work"/shot-*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    name=${name#shot-}
    title=$(head -n 1 "$ready" | tr -d '\r')
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    # The dialog itself once it has finished painting, and the whole screen: a root grab can miss
    # owned windows' contents.
    [ -n "$id" ] && wait_for 5 painted "$id" "$work/$name.png"
    xwd -root -silent | convert xwd:- "$work/$name-screen.png" 2>>"$work/convert.log"
    rm -f "$ready"
  done
  pid_ended "$driver_pid"
}
wait_for 300 photograph_moments || fail "the driver did not finish within 5 minutes"
stop "$driver_pid"

# The driver's own checks, counted as ours.
while IFS= read -r line; do
  case "$line" in
    "ok  "*) pass "$(sed 's/^ok  *//' <<<"$line")" ;;
    "FAIL "*) fail "$(sed 's/^FAIL  *//' <<<"$line")" ;;
  esac
done < <(tr -d '\r' <"$work/driver.log")
tr -d '\r' <"$work/driver.log" | grep -qE '^[0-9]+ passed, [0-9]+ failed$' ||
  fail "the driver ended without its summary (see $work/driver.log)"

for shot in setup picker; do
  if [ -s "$work/$shot.png" ]; then pass "screenshot $work/$shot.png"; else fail "screenshot $shot.png"; fi
done
# Laid out in dialog units of a font that grows with the DPI, the box grows with it (about 500
# pixels wide at 96).
if [ -n "$dpi" ] && [ -s "$work/setup.png" ]; then
  width=$(identify -format %w "$work/setup.png" 2>/dev/null)
  check "at $dpi dpi the control box is ${width:-?} pixels wide, grown with the DPI" \
    test "${width:-0}" -ge $((480 * dpi / 96))
fi
finish
