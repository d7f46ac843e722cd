#!/usr/bin/env bash
# End-to-end checks of the Linux program in its own Xvfb display, and on several monitors (and one
# large one) in X servers of the dummy video driver, with no window manager and with openbox.
# Usage: e2e.sh <native-build-dir> <assets-dir> [--measure]
# With --measure it also runs the show and XScreenSaver's fireworkx side by side for 20 s each,
# at 800 x 600 and 2560 x 1440, and the show alone at 3840 x 2160, and prints CPU per frame, CPU
# share, memory and time to the first frame (figures only, never a failure).
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <native-build-dir> <assets-dir> [--measure]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd) || exit 2
ASSETS=$(cd "$2" && pwd) || exit 2
MEASURE=0
[ "${3:-}" = "--measure" ] && MEASURE=1
BIN="$BUILD/lumivane"
TESTWIN="$BUILD/lumivane-test-window"
COUNTER_LIB="$BUILD/lumivane-frame-counter.so"

. "$(dirname "$0")/../../../scripts/lib/e2e.sh"
need_tools Xvfb Xorg xrandr xwd xwininfo xprop convert xdotool openbox
for f in "$BIN" "$TESTWIN"; do
  [ -x "$f" ] || abort "$f is not built"
done

TMP=$(mktemp -d)
e2e_begin "$TMP"
on_exit rm -rf "$TMP"
start_x 800x600x24
note "display $DISPLAY"

export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$TMP/config"
unset XSCREENSAVER_WINDOW
INI="$XDG_CONFIG_HOME/lumivane/lumivane.ini"

# Mean brightness 0..1 of a picture.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null || echo 0; }
# Differing pixels between two pictures.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
is_bright() { awk -v b="$(brightness "$1")" 'BEGIN { exit !(b > 0.01) }'; }
bright_shot() { shot "$1" "${2:-}" && is_bright "$1"; }
# How long a show may take to put its first picture up. A poll, so only a failure waits this long.
# On a machine loaded by other work both the show's start and every capture slow down several
# times: with three busy processes beside it, one capture of a 1920 x 1080 screen (xwd and
# convert) took 1.5 to 3 s, so 20 s left only a few tries after a slow start.
FIRST_PICTURE_S=45
# wait_picture <file> [window id]: polls until the screen or window is not black.
wait_picture() { wait_for "$FIRST_PICTURE_S" bright_shot "$1" "${2:-}"; }
# ends_within <pid> <seconds>
ends_within() { wait_for "$2" pid_ended "$1"; }
exit_code_of() { wait "$1" 2>/dev/null; echo $?; }
pictures_differ() { [ "$(differing "$1" "$2")" -gt 500 ] 2>/dev/null; }
start_show() { # start_show <log> <args...>; sets SHOW_PID
  local log=$1
  shift
  "$BIN" --assets "$ASSETS" "$@" >"$log" 2>&1 &
  SHOW_PID=$!
  track "$SHOW_PID"
}

# --- Switches that start no show end at once.
run_switch() { # run_switch <expected code> <args...>
  local want=$1
  shift
  timeout 3 "$BIN" "$@" >"$TMP/switch.out" 2>&1
  [ $? -eq "$want" ]
}
check "no settings file before the first show" test ! -e "$INI"
check "/x ends at once" run_switch 0 /x
# "/c" opens the GTK control box, which stays until it is closed and seeds the settings file.
control_box() {
  "$BIN" /c >"$TMP/c.out" 2>&1 &
  local pid=$! found=1
  track "$pid"
  wait_for 10 xdotool search --name "Lumivane Control Box" >/dev/null 2>&1 && found=0
  stop "$pid"
  [ $found -eq 0 ] && grep -q '^SetReg=2' "$INI"
}
check "/c opens the control box" control_box
rm -f "$INI"
check "/a leaves passwords to the locker" bash -c "timeout 3 '$BIN' /a | grep -q 'screen locker'"
check "an unknown option is refused" run_switch 2 --bogus
check "--window-id needs a number" run_switch 2 --window-id nonsense
check "a window that does not exist is refused" run_switch 1 --window-id 0x12345
# Without an X server the show says so and ends (after asking again for a few seconds): it must not
# run on in a video driver that shows nothing.
no_x_server() {
  DISPLAY=:9999 timeout 30 "$BIN" --assets "$ASSETS" >"$TMP/nox.out" 2>&1
  [ $? -eq 1 ] && grep -q "cannot open the display :9999" "$TMP/nox.out"
}
check "with no X server the show ends with a clear message" no_x_server

# --- The full-screen show: picture, seeded settings, ends on a key.
start_show "$TMP/show.log" --stats
check "the show draws a picture" wait_picture "$TMP/a.png"
changed_since_a() { shot "$TMP/b.png" && pictures_differ "$TMP/a.png" "$TMP/b.png"; }
check "the picture changes" wait_for 15 changed_since_a
check "the show is not ended by its own window appearing" pid_alive "$SHOW_PID"
check "settings are seeded on the first run" grep -q '^SetReg=2' "$INI"
cp "$TMP/b.png" "$TMP/show.png"
xdotool key space
check "a key ends the show within two seconds" ends_within "$SHOW_PID" 2
check "the show exits with 0" test "$(exit_code_of "$SHOW_PID")" = 0
grep -q "frames" "$TMP/show.log" && sed -n 's/^lumivane: /     show: /p' "$TMP/show.log"
# With no sound server and no sound card the show runs silent and says why in one line of its
# own, without the sound library's diagnostics (on a machine with a sound card it plays instead).
SDL_AUDIODRIVER= PULSE_SERVER="unix:$TMP/no-sound-server" timeout 3 "$BIN" --assets "$ASSETS" --window \
  >"$TMP/silent.log" 2>&1
if grep -q '^lumivane: no sound' "$TMP/silent.log"; then
  check "with no sound device, one line says why the show is silent" bash -c "! grep -q '^ALSA lib' '$TMP/silent.log'"
else
  note "this machine plays sound: the silent start is not checked"
fi

# --- A click ends it too.
start_show "$TMP/click.log"
wait_picture "$TMP/c.png" >/dev/null
xdotool mousedown 1 mouseup 1
check "a click ends the show within two seconds" ends_within "$SHOW_PID" 2

# --- Mouse movement: with "MouseSens" 1 the first real movement ends the show, while the
# motion reported when the window appears under the still pointer does not.
sed -i 's/^MouseSens=.*/MouseSens=1/' "$INI"
xdotool mousemove 400 300
start_show "$TMP/move.log"
wait_picture "$TMP/m1.png" >/dev/null
# The motion reported for the new window comes with its first frames: once the picture has moved
# on, that event has been handled.
changed_since_m1() { shot "$TMP/m2.png" && pictures_differ "$TMP/m1.png" "$TMP/m2.png"; }
wait_for 15 changed_since_m1
check "the window appearing under the pointer is not a movement" pid_alive "$SHOW_PID"
xdotool mousemove_relative 7 5
check "a real movement ends the show (MouseSens 1)" ends_within "$SHOW_PID" 2
sed -i 's/^MouseSens=.*/MouseSens=4/' "$INI"

# --- Drawing into someone else's window: input is not ours, a TERM ends it.
"$TESTWIN" 640 480 >"$TMP/win.id" &
WIN_PID=$!
track "$WIN_PID"
wait_for 5 test -s "$TMP/win.id"
WID=$(head -n1 "$TMP/win.id")
embedded() { # embedded <name> <env assignment or -> <args...>
  local name=$1 envset=$2
  shift 2
  if [ "$envset" = "-" ]; then
    start_show "$TMP/embed.log" "$@"
  else
    env "$envset" "$BIN" --assets "$ASSETS" "$@" >"$TMP/embed.log" 2>&1 &
    SHOW_PID=$!
    track "$SHOW_PID"
  fi
  check "$name: draws into the window" wait_picture "$TMP/e1.png" "$WID"
  xdotool mousemove 320 240 key space mousedown 1 mouseup 1 mousemove 100 100
  # The first airburst (third second) changes the picture; a loaded machine may take longer.
  changed() { shot "$TMP/e2.png" "$WID" && pictures_differ "$TMP/e1.png" "$TMP/e2.png"; }
  # A capture taken while the window is being updated can come out empty: judge by the polling,
  # not by one more capture.
  local seen=1
  wait_for 15 changed && seen=0
  check "$name: not ended by input" pid_alive "$SHOW_PID"
  check "$name: the picture changes" test $seen -eq 0
  kill -TERM "$SHOW_PID"
  check "$name: TERM ends it" ends_within "$SHOW_PID" 2
  check "$name: exits with 0" test "$(exit_code_of "$SHOW_PID")" = 0
}
if [ -n "$WID" ]; then
  embedded "--window-id" - --window-id "$WID"
  embedded "XSCREENSAVER_WINDOW" "XSCREENSAVER_WINDOW=$WID" --root
  embedded "/p" - /p "$(printf '%d' "$WID")"
else
  fail "the test window did not start"
fi
kill "$WIN_PID" 2>/dev/null

# --- The owner destroying the window ends the show quietly.
"$TESTWIN" 320 240 >"$TMP/win2.id" &
WIN_PID=$!
track "$WIN_PID"
wait_for 5 test -s "$TMP/win2.id"
WID=$(head -n1 "$TMP/win2.id")
if [ -n "$WID" ]; then
  start_show "$TMP/gone.log" --window-id "$WID"
  check "--window-id: draws before its window is destroyed" wait_picture "$TMP/g.png" "$WID"
  kill "$WIN_PID"
  check "a destroyed window ends the show within two seconds" ends_within "$SHOW_PID" 2
  check "... with 0" test "$(exit_code_of "$SHOW_PID")" = 0
else
  fail "the second test window did not start"
fi

# --- --window: an ordinary 800 x 600 window.
start_show "$TMP/window.log" --window
check "--window draws a picture" wait_picture "$TMP/w.png"
kill -TERM "$SHOW_PID"
check "--window: TERM ends it" ends_within "$SHOW_PID" 2

# --- Screens of other shapes, each in an X server of its own: the show is composed at the
# screen's own size, its scenery reaches the edges (no bars), and it is not the 800 x 600
# picture stretched: in the background's rows nearly every column differs from its neighbour,
# where stretching 800 columns to the scene's width repeats 1 - 800 / width of them.
main_display=$DISPLAY
wide_screen() {  # width height
  local w=$1 h=$2 top bottom x0 x1 repeats shot_file="$TMP/wide_$1x$2.png"
  start_x "${w}x${h}x24"
  local server=$e2e_xvfb_pid
  start_show "$TMP/wide.log" --stats
  if ! wait_picture "$shot_file"; then
    fail "$w x $h: the show draws a picture (alive: $(pid_alive "$SHOW_PID" && echo yes || echo no))"
    # Ended first, so that its figures (frames presented, the first one's time) are in the log.
    kill -TERM "$SHOW_PID" 2>/dev/null
    ends_within "$SHOW_PID" 3
    sed 's/^/     /' "$TMP/wide.log"
  else
    pass "$w x $h: the show draws a picture"
  fi
  check "$w x $h: no black bars beside or below the scenery" scenery_reaches_the_edges "$shot_file" "$w" "$h"
  read -r top bottom < <(scenery_rows "$w" "$h")
  # The middle of the scene, where the background itself is (not its side pieces).
  x0=$((w / 2 - w / 8))
  x1=$((w / 2 + w / 8))
  repeats=$(repeated_columns "$shot_file" "$x0" "$x1" "$top" "$bottom")
  check "$w x $h: drawn at the screen's resolution, not stretched ($repeats of neighbouring columns repeat)" \
    awk -v r="$repeats" 'BEGIN { exit !(r < 0.15) }'
  kill -TERM "$SHOW_PID"
  check "$w x $h: TERM ends it" ends_within "$SHOW_PID" 2
  [ -n "${LUMIVANE_E2E_KEEP:-}" ] && cp "$shot_file" "$LUMIVANE_E2E_KEEP/" 2>/dev/null

  # An ordinary window resized by its user is drawn at its new size the same way.
  start_show "$TMP/wide_window.log" --window
  local wid="" win_file="$TMP/window_$1x$2.png"
  find_window() { wid=$(xdotool search --name '^Lumivane$' 2>/dev/null | head -n 1); [ -n "$wid" ]; }
  if wait_for 10 find_window && wait_picture "$TMP/window_before.png" "$wid"; then
    xdotool windowsize "$wid" 1000 400
    window_redrawn() { shot "$win_file" "$wid" && [ "$(identify -format %w "$win_file")" = 1000 ] &&
      scenery_reaches_the_edges "$win_file" 1000 400 >/dev/null; }
    check "$w x $h: --window resized to 1000 x 400 is drawn to its edges" wait_for 10 window_redrawn
  else
    fail "$w x $h: --window did not draw"
  fi
  kill -TERM "$SHOW_PID"
  ends_within "$SHOW_PID" 2
  stop "$server"
  export DISPLAY=$main_display
}
wide_screen 1920 1080

# --- Several monitors, from the dummy X driver: 1920 x 1080 (primary) and 1280 x 1024 to its
# right, with no window manager and then with openbox. Every pixel of both is the show's (none of
# the desktop's green left), both pictures move, a key or a click on either monitor ends the show,
# and with "AllMonitors" 0 the second monitor is black but covered.
GREEN="#30a030"
MON1=1920x1080+0+0
MON2=1280x1024+1920+0
# Pixels of the desktop's own green in a picture.
green_pixels() {
  convert "$1" -alpha off -fill black +opaque "$GREEN" -fill white -opaque "$GREEN" -colorspace gray \
    -format "%[fx:round(mean * w * h)]" info: 2>/dev/null || echo unknown
}
# A picture of the root cut into one per monitor: <prefix>.png, <prefix>1.png, <prefix>2.png.
shot_monitors() {
  shot "$1.png" && convert "$1.png" -crop "$MON1" +repage "${1}1.png" && convert "$1.png" -crop "$MON2" +repage "${1}2.png"
}
covered_and_lit() { [ "$(green_pixels "$1")" = 0 ] && is_bright "$1"; }
all_black() { [ "$(green_pixels "$1")" = 0 ] && [ "$(convert "$1" -colorspace gray -format '%[fx:maxima]' info: 2>/dev/null)" = 0 ]; }
both_show() { shot_monitors "$1" && covered_and_lit "${1}1.png" && covered_and_lit "${1}2.png"; }
primary_only() { shot_monitors "$1" && covered_and_lit "${1}1.png" && all_black "${1}2.png"; }
# What the last pictures held, for a failure's note.
describe_monitors() {
  note "$2: monitor 1 has $(green_pixels "${1}1.png") green pixels, brightness $(brightness "${1}1.png");" \
    "monitor 2 has $(green_pixels "${1}2.png") green pixels, brightness $(brightness "${1}2.png")"
}
# "WxH+X+Y" of every mapped window named Lumivane, one a line, sorted.
show_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { printf "%sx%s+%s+%s\n", w, h, x, y }'
  done | sort
}
# The show's windows lie exactly on the given monitors, one each.
windows_exactly_on() { [ "$(show_windows | tr '\n' ' ')" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ]; }
# The show's windows are above every other: the top of the stacking order (the window manager's
# list, bottom to top, when there is one, else the root's children, which xwininfo lists top first) is theirs alone.
windows_on_top() {
  local ours top n
  ours=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | sort -n)
  n=$(echo "$ours" | grep -c .)
  [ "$n" -gt 0 ] || return 1
  if xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -q '#'; then
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' '\n' | tr -d ' ' | tail -n "$n")
  else
    top=$(xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }' | head -n "$n")
  fi
  [ "$(for w in $top; do printf '%d\n' "$w"; done | sort -n)" = "$ours" ]
}
# The pictures on both monitors change: each differs from the first picture at some point.
both_change() {  # prefix
  local seen1=1 seen2=1 first=$1
  shot_monitors "$first" || return 1
  changed_both() {
    shot_monitors "$TMP/later" || return 1
    pictures_differ "${first}1.png" "$TMP/later1.png" && seen1=0
    pictures_differ "${first}2.png" "$TMP/later2.png" && seen2=0
    [ $seen1 -eq 0 ] && [ $seen2 -eq 0 ]
  }
  wait_for 15 changed_both
}
set_all_monitors() { sed -i "s/^AllMonitors=.*/AllMonitors=$1/" "$INI"; grep -q "^AllMonitors=$1\$" "$INI"; }

monitors_suite() {  # label
  local label=$1
  # An ordinary window already on the desktop, which the show must cover.
  "$TESTWIN" 640 480 >/dev/null &
  local other=$!
  track "$other"
  xdotool mousemove 900 500
  start_show "$TMP/mon.log" --stats
  if wait_for "$FIRST_PICTURE_S" both_show "$TMP/mon"; then
    pass "$label: every pixel of both monitors shows the show"
  else
    fail "$label: every pixel of both monitors shows the show"
    describe_monitors "$TMP/mon" "$label"
  fi
  check "$label: one window exactly on each monitor ($(show_windows | tr '\n' ' '))" \
    windows_exactly_on "$MON1" "$MON2"
  check "$label: the show's windows are on top" windows_on_top
  check "$label: the pictures on both monitors change" both_change "$TMP/mon_a"
  [ -n "${LUMIVANE_E2E_KEEP:-}" ] && cp "$TMP/mon.png" "$LUMIVANE_E2E_KEEP/monitors-${label// /-}.png" 2>/dev/null
  xdotool key space
  check "$label: a key ends the show" ends_within "$SHOW_PID" 2
  check "$label: ... with 0" test "$(exit_code_of "$SHOW_PID")" = 0
  sed -n 's/^lumivane: /     show: /p' "$TMP/mon.log"
  stop "$other"

  # A click on either monitor; the pointer is put there before the show starts, so the click is
  # the only input.
  local where x y
  for where in "primary:960:540" "second:2560:512"; do
    IFS=: read -r where x y <<<"$where"
    xdotool mousemove "$x" "$y"
    start_show "$TMP/click.log"
    if wait_for "$FIRST_PICTURE_S" both_show "$TMP/click"; then
      xdotool click 1
      check "$label: a click on the $where monitor ends the show" ends_within "$SHOW_PID" 2
    else
      fail "$label: the show did not cover both monitors for the click on the $where monitor"
    fi
    stop "$SHOW_PID"
  done

  # Only the primary monitor shows the show; the second is black (and still covered).
  if set_all_monitors 0; then
    start_show "$TMP/one.log"
    if wait_for "$FIRST_PICTURE_S" primary_only "$TMP/one"; then
      pass "$label: \"AllMonitors\" 0: the primary shows the show, the second is black"
    else
      fail "$label: \"AllMonitors\" 0: the primary shows the show, the second is black"
      describe_monitors "$TMP/one" "$label"
    fi
    check "$label: \"AllMonitors\" 0: still a window exactly on each monitor" windows_exactly_on "$MON1" "$MON2"
    xdotool mousemove 2560 512 click 1
    check "$label: \"AllMonitors\" 0: a click on the black monitor ends the show" ends_within "$SHOW_PID" 2
    stop "$SHOW_PID"
  else
    fail "$label: \"AllMonitors\" could not be set in $INI"
  fi
  set_all_monitors 1
}

start_monitors 1920x1080 1280x1024
monitors_server=$e2e_xvfb_pid
note "two monitors on $DISPLAY: $(xrandr --listmonitors | tail -n +2 | awk '{ print $3 }' | tr '\n' ' ')"
monitors_suite "no window manager"

# The show stays on the primary monitor wherever that lies: here the second one is made primary.
second_only() { shot_monitors "$1" && all_black "${1}1.png" && covered_and_lit "${1}2.png"; }
if xrandr --output DUMMY1 --primary && set_all_monitors 0; then
  start_show "$TMP/primary.log"
  if wait_for "$FIRST_PICTURE_S" second_only "$TMP/primary"; then
    pass "\"AllMonitors\" 0, the second monitor primary: it shows the show, the first is black"
  else
    fail "\"AllMonitors\" 0, the second monitor primary: it shows the show, the first is black"
    describe_monitors "$TMP/primary" "second monitor primary"
  fi
  stop "$SHOW_PID"
else
  fail "the second monitor could not be made primary"
fi
set_all_monitors 1
xrandr --output DUMMY0 --primary

# The window appearing under a still pointer on the second monitor is no movement; a real one is
# (with "MouseSens" 1 the first real movement ends the show).
sed -i 's/^MouseSens=.*/MouseSens=1/' "$INI"
xdotool mousemove 2600 600
start_show "$TMP/still.log"
if wait_for "$FIRST_PICTURE_S" both_show "$TMP/still" && both_change "$TMP/still_a"; then
  check "the windows appearing under the pointer on the second monitor are no movement" pid_alive "$SHOW_PID"
  xdotool mousemove_relative -- -700 40
  check "a movement across to the primary monitor ends the show (MouseSens 1)" ends_within "$SHOW_PID" 2
else
  fail "the show did not start under the pointer on the second monitor"
fi
stop "$SHOW_PID"
sed -i 's/^MouseSens=.*/MouseSens=4/' "$INI"

# The CPU share and memory of the show on both monitors, then on the primary alone (the second
# switched off); figures only. This X server offers direct rendering like any X.Org server, and
# the show still loads no GL: it would only carry the picture to the server, at the cost of more
# memory than the show (50 MB and more) and a slower first picture.
no_gl_loaded() { ! grep -qE '/libGL|/libEGL|/dri/|/libLLVM' "/proc/$1/maps"; }
cpu_share() {  # label
  start_show "$TMP/cpu.log"
  if wait_picture "$TMP/cpu.png"; then
    local share
    share=$(cpu_percent_over "$SHOW_PID" 8)
    note "$1: CPU $share % of a core over 8 s, RSS $(proc_kb "$SHOW_PID" VmRSS) kB (peak $(proc_kb "$SHOW_PID" VmHWM) kB)"
    check "$1: no GL is loaded" no_gl_loaded "$SHOW_PID"
  else
    fail "$1: the show did not start for the CPU figure"
  fi
  stop "$SHOW_PID"
}
cpu_share "two monitors (1920 x 1080 and 1280 x 1024)"

openbox --sm-disable >"$TMP/openbox.log" 2>&1 &
wm_pid=$!
track "$wm_pid"
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if wait_for 15 wm_running; then
  monitors_suite "openbox"
else
  fail "openbox did not start (see $TMP/openbox.log)"
fi
stop "$wm_pid"

xrandr --output DUMMY1 --off >/dev/null 2>&1
cpu_share "one monitor (1920 x 1080)"
stop "$monitors_server"

# --- One large monitor and no window manager: the window is exactly the screen, all of it shown.
start_monitors 2560x1440
large_server=$e2e_xvfb_pid
start_show "$TMP/large.log"
large_shows() { shot "$TMP/large.png" && covered_and_lit "$TMP/large.png"; }
check "2560 x 1440: every pixel shows the show" wait_for "$FIRST_PICTURE_S" large_shows
check "2560 x 1440: the window is exactly the screen ($(show_windows | tr '\n' ' '))" windows_exactly_on 2560x1440+0+0
check "2560 x 1440: no black bars beside or below the scenery" scenery_reaches_the_edges "$TMP/large.png" 2560 1440
xdotool key space
check "2560 x 1440: a key ends the show" ends_within "$SHOW_PID" 2
stop "$SHOW_PID"
stop "$large_server"
export DISPLAY=$main_display

# --- Side by side figures.
SECONDS_RUN=20
HZ=$(getconf CLK_TCK)
FWX=/usr/libexec/xscreensaver/fireworkx
# The show alone for SECONDS_RUN in the current X server; prints its figures and sets SHOW_MS
# (CPU per displayed frame) and SHOW_SHARE (CPU share of one core).
measure_show() {  # label
  start_show "$TMP/m.log" --stats
  sleep "$SECONDS_RUN"
  local ticks rss hwm frames presented first path
  ticks=$(proc_cpu_ticks "$SHOW_PID")
  rss=$(proc_kb "$SHOW_PID" VmRSS)
  hwm=$(proc_kb "$SHOW_PID" VmHWM)
  kill -TERM "$SHOW_PID"
  ends_within "$SHOW_PID" 3
  # Displayed frames: every frame event puts a picture on the screen, whether the display had to
  # compose it afresh or the unchanged one stays.
  frames=$(sed -n 's/^lumivane: \([0-9]*\) frames.*/\1/p' "$TMP/m.log")
  presented=$(sed -n 's/.* \([0-9]*\) presented.*/\1/p' "$TMP/m.log")
  first=$(sed -n 's/.*first frame after \([0-9-]*\) ms.*/\1/p' "$TMP/m.log")
  path=$(sed -n 's/.*, \([a-z0-9]*\) path$/\1/p' "$TMP/m.log")
  SHOW_MS=$(awk -v t="$ticks" -v hz="$HZ" -v f="${frames:-0}" 'BEGIN { printf "%.3f", f ? 1000 * t / hz / f : 0 }')
  SHOW_SHARE=$(awk -v t="$ticks" -v hz="$HZ" -v s="$SECONDS_RUN" 'BEGIN { printf "%.4f", t / hz / s }')
  awk -v l="$1" -v t="$ticks" -v hz="$HZ" -v f="${frames:-0}" -v s="$SECONDS_RUN" -v rss="$rss" -v hwm="$hwm" -v first="$first" -v r="$path" -v p="${presented:-0}" \
    'BEGIN { cpu = t / hz; printf "     %s lumivane (%s path): %d frames (%d composed), %.1f fps, CPU %.2f s = %.1f%% of a core, %.3f ms CPU per frame, RSS %d kB (peak %d kB), first frame after %s ms\n", l, r, f, p, f / s, cpu, 100 * cpu / s, (f ? 1000 * cpu / f : 0), rss, hwm, first }' \
    | tee -a "$TMP/figures"
}
# The hack on the root window of the same server for as long, and the two compared: CPU per
# picture put on the screen and CPU share.
measure_hack() {  # label
  if [ ! -x "$FWX" ]; then
    note "$FWX not installed (package xscreensaver-data-extra); no comparison"
    return
  fi
  : >"$TMP/fwx.count"
  env LD_PRELOAD="$COUNTER_LIB" LUMIVANE_FRAME_COUNTER="$TMP/fwx.count" "$FWX" -root >/dev/null 2>&1 &
  local pid=$! ticks rss hwm frames
  track "$pid"
  sleep "$SECONDS_RUN"
  ticks=$(proc_cpu_ticks "$pid")
  rss=$(proc_kb "$pid" VmRSS)
  hwm=$(proc_kb "$pid" VmHWM)
  frames=$(od -An -t u8 "$TMP/fwx.count" 2>/dev/null | tr -d ' ')
  stop "$pid"
  awk -v l="$1" -v t="$ticks" -v hz="$HZ" -v f="${frames:-0}" -v s="$SECONDS_RUN" -v rss="$rss" -v hwm="$hwm" -v mine="$SHOW_MS" -v share="$SHOW_SHARE" \
    'BEGIN { cpu = t / hz; per = f ? 1000 * cpu / f : 0
             printf "     %s fireworkx: %d pictures put, %.1f per second, CPU %.2f s = %.1f%% of a core, %.3f ms CPU per picture, RSS %d kB (peak %d kB)\n", l, f, f / s, cpu, 100 * cpu / s, per, rss, hwm
             if (per > 0) printf "     %s CPU per frame, lumivane / fireworkx: %.2f\n", l, mine / per
             if (cpu > 0) printf "     %s CPU share, lumivane / fireworkx: %.2f\n", l, share * s / cpu }' \
    | tee -a "$TMP/figures"
}
if [ "$MEASURE" = 1 ]; then
  note "measuring ${SECONDS_RUN} s each at 800 x 600"
  measure_show "800x600"
  measure_hack "800x600"
  for size in 2560x1440 3840x2160; do
    start_x "${size}x24"
    server=$e2e_xvfb_pid
    note "measuring ${SECONDS_RUN} s each at $size"
    measure_show "$size"
    # At the largest size the figure wanted is the show's memory.
    [ "$size" = 2560x1440 ] && measure_hack "$size"
    stop "$server"
    export DISPLAY=$main_display
  done
  [ -n "${LUMIVANE_E2E_KEEP:-}" ] && cp "$TMP/figures" "$TMP/show.png" "$LUMIVANE_E2E_KEEP/" 2>/dev/null
fi
[ -n "${LUMIVANE_E2E_KEEP:-}" ] && cp "$TMP/show.png" "$TMP/e2.png" "$LUMIVANE_E2E_KEEP/" 2>/dev/null

finish
