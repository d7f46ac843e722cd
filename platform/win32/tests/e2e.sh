#!/usr/bin/env bash
# End-to-end test of lumivane.scr under Wine and Xvfb: every run mode on a fresh prefix.
# Usage: e2e.sh <build dir holding lumivane.scr> <asset dir>
# Prints one line per check and "N passed, M failed" at the end; exits non-zero on any failure.
# Works in <build dir>/e2e (a throwaway Wine prefix, traces, screenshots, the CPU measurement).
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <assets-dir>" >&2
  exit 2
fi
build=$(realpath "$1")
assets=$(realpath "$2")
scr="$build/lumivane.scr"
pane="$build/lumivane_preview_pane.exe"
ssrq="$build/lumivane_ssr_query.exe"
resq="$build/lumivane_resource_query.exe"
work="$build/e2e"

. "$(dirname "$0")/../../../scripts/lib/e2e.sh"
need_files "$scr" "$pane" "$ssrq" "$resq"
need_tools Xvfb xwd convert compare xdotool

e2e_begin "$work"
unset LUMIVANE_ASSETS LUMIVANE_TRACE_HOST
start_x 1024x768x24
use_wine_prefix "$work/prefix"
wine_assets=$(winepath -w "$assets" 2>/dev/null)
wine_scr=$(winepath -w "$scr" 2>/dev/null)

trace_of() { echo "$work/trace_$1.txt"; }
has_line() { [ -f "$1" ] && grep -qx -- "$2" "$1"; }
has_prefix() { [ -f "$1" ] && grep -q -- "^$2" "$1"; }
# Line numbers of the first occurrence of each, in order.
in_order() {  # file, line...
  local file=$1; shift
  local last=0 n
  for line in "$@"; do
    n=$(grep -nx -- "$line" "$file" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$n" ] && [ "$n" -gt "$last" ] || return 1
    last=$n
  done
}

# Starts the saver in the background: name, assets (Windows path), arguments...
start_saver() {
  local name=$1 folder=$2; shift 2
  rm -f "$(trace_of "$name")"
  LUMIVANE_TRACE_HOST="$(trace_of "$name")" LUMIVANE_ASSETS="$folder" \
    wine "$scr" "$@" >"$work/$name.log" 2>&1 &
  saver_pid=$!
  track "$saver_pid"
}
# Runs the saver to its end within `seconds`: name, seconds, arguments...; true when it ended.
run_saver() {
  local name=$1 seconds=$2; shift 2
  rm -f "$(trace_of "$name")"
  LUMIVANE_TRACE_HOST="$(trace_of "$name")" LUMIVANE_ASSETS="$wine_assets" \
    timeout "$seconds" wine "$scr" "$@" >"$work/$name.log" 2>&1
  local rc=$?
  [ "$rc" -ne 124 ]
}
running() { pid_alive "$saver_pid"; }
# A show a failed check left running would stop the next one (single instance): end it.
stop_saver() { stop "${saver_pid:-}"; }
ended() { ! running; }
# Runs the command (a key press, a click), then prints the milliseconds until the saver process
# has gone, or "timeout" after ten seconds.
ms_to_end() {
  local start
  start=$(date +%s%N)
  "$@"
  if wait_for 10 ended; then
    echo $(( ($(date +%s%N) - start) / 1000000 ))
  else
    echo timeout
  fi
}
within_ms() { [ "$1" != timeout ] && [ "$1" -le "$2" ]; }
# The show has drawn its picture: more than a trace of light on the screen.
screen_lit() {  # file
  shot "$1" && more_than "$(lit_fraction "$1")" 0.002
}
# X windows of shows (Wine names them after the window text), one per line, sorted.
show_windows() { xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | sort; }
# The show's window is on the X screen and has drawn: input reaches it now. (Without a window
# manager Wine keeps the X focus to itself, so the focus cannot be asked.)
show_ready() { [ -n "$(show_windows)" ] && screen_lit "$work/ready.png"; }
# A second show has its own window on the screen: one that is not among `windows`.
second_show_ready() {  # window ids of the first show
  [ -n "$(comm -13 <(echo "$1") <(show_windows))" ]
}
# Mouse positions given one by one, each its own event: the show counts movements, and
# positions sent at once may be merged into one.
# The running show's process in our prefix (for 64-bit programs the one wine started is only a
# launcher).
saver_pid() {
  local p pid=""
  for p in $(pgrep -f 'lumivane\.scr /s'); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then pid=$p; fi
  done
  echo "$pid"
}
move_pointer() {  # "x y"...
  local p
  for p in "$@"; do
    # shellcheck disable=SC2086
    xdotool mousemove $p
    sleep 0.3
  done
}
reg_value() {  # key, value name
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { print $3 }'
}

note "--- resources of the program"
wine "$resq" "$wine_scr" 2>/dev/null | tr -d '\r' >"$work/resources.txt"
check "description string 1 is \"Lumivane\"" grep -qx "description Lumivane" "$work/resources.txt"
check "the preview picture is embedded, 153 x 115 in 256 colours" grep -qx "preview 153x115x8" "$work/resources.txt"
check "an icon is embedded" grep -qx "icon yes" "$work/resources.txt"
check "a version resource is embedded" grep -q "^version [0-9]" "$work/resources.txt"
# DPI aware, so Windows does not stretch the show on scaled screens; the dialogs keep the common
# controls they were made with.
check "the manifest declares per-monitor DPI awareness (v2, then v1)" \
  grep -qx "dpiAwareness PerMonitorV2, PerMonitor" "$work/resources.txt"
check "the manifest declares the older per-monitor awareness too" grep -qix "dpiAware true/pm" "$work/resources.txt"
check "the manifest asks for no other common controls" grep -qx "common controls none" "$work/resources.txt"

note "--- show mode on a fresh prefix"
check "fresh prefix has no settings" test -z "$(reg_value 'HKCU\Software\Lumivane\System' SetReg)"
start_saver show "$wine_assets" /s
t_s=$(trace_of show)
check "show window appears, covers the screen and sets the saver flag" \
  wait_for 90 has_line "$t_s" "ssr true"
check "window covers the desktop (1024 x 768)" has_line "$t_s" "shown 1024x768"
check "load ran before the window was shown" in_order "$t_s" "load begin" "cursor hidden" "load end" "shown 1024x768" "ssr true"
check "first run seeded the registry (SetReg = 2)" test "$(reg_value 'HKCU\Software\Lumivane\System' SetReg)" = 2
check "seeded MouseSens = 4" test "$(reg_value 'HKCU\Software\Lumivane\Startup' MouseSens)" = 4
check "no audio device: sound off, show goes on" has_line "$t_s" "sound off"

ssr_during=$(wine "$ssrq" 2>/dev/null | tr -d '\r')
wait_for 20 screen_lit "$work/show1.png"
lit1=$(lit_fraction "$work/show1.png")
check "the picture is not black (lit fraction $lit1)" more_than "$lit1" 0.002

second_start=$(date +%s)
check "a second /s ends at once while the first runs" run_saver second 60 /s
check "the second /s loaded nothing" test ! -s "$(trace_of second)"
note "(second instance took $(( $(date +%s) - second_start )) s including Wine start-up)"

# CPU share of the whole show process over 20 seconds at 60 frames a second.
pid=$(saver_pid)
if [ -n "$pid" ] && [ -r "/proc/$pid/stat" ]; then
  cpu=$(cpu_percent_over "$pid" 20)
  note "measured: show process CPU $cpu % of one core over 20 s (composed at 1024 x 768)"
  echo "$cpu" >"$work/cpu_percent.txt"
fi
shot "$work/show2.png"
diff_pixels=$(compare -metric AE "$work/show1.png" "$work/show2.png" null: 2>&1 | cut -d' ' -f1)
check "the picture changes over time ($diff_pixels pixels differ)" more_than "${diff_pixels:-0}" 500
frames_line=$(grep '^frames ' "$t_s" | tail -n 1)
[ -n "$frames_line" ] && note "measured: $frames_line"

t_key=$(ms_to_end xdotool key space)
check "a key press ends the show within two seconds (${t_key} ms)" within_ms "$t_key" 2000
check "the saver flag was cleared and the cursor shown on the way out" in_order "$t_s" "ssr true" "ssr false" "cursor shown" "end"
ssr_after=$(wine "$ssrq" 2>/dev/null | tr -d '\r')
if [ "$ssr_during" = "ssr 1" ]; then
  check "the system flag reads 0 after the show (it read 1 during it)" test "$ssr_after" = "ssr 0"
else
  note "note: another process reads '$ssr_during' during the show: Wine keeps the flag per process; checked through the host trace"
fi

stop_saver

note "--- show ends on a click and on mouse movement"
start_saver click "$wine_assets" /s
if wait_for 60 has_line "$(trace_of click)" "ssr true"; then
  wait_for 20 show_ready
  t_click=$(ms_to_end xdotool click 1)
  check "a mouse click ends the show within two seconds (${t_click} ms)" within_ms "$t_click" 2000
else
  fail "second show did not start"
fi
stop_saver
# The pointer rests at a known place when the show starts: that is where movement is counted
# from, so the very first movement already counts.
xdotool mousemove 50 50
start_saver move "$wine_assets" /s
if wait_for 60 has_line "$(trace_of move)" "ssr true"; then
  wait_for 20 show_ready
  move_pointer "100 100" "120 110" "140 120"
  check "three movements do not end the show (MouseSens 4)" running
  move_pointer "160 130"
  check "the fourth movement ends it: the first movement counted" wait_for 5 ended
  check "movement ending went through the exit path" in_order "$(trace_of move)" "ssr false" "cursor shown" "end"
else
  fail "third show did not start"
fi
stop_saver

note "--- a second show may run while \"Display Properties\" is open"
wine "$pane" --window "Display Properties" 120 >"$work/dialog.log" 2>&1 &
dialog_pid=$!
track "$dialog_pid"
if wait_for 60 grep -q '^window' "$work/dialog.log"; then
  start_saver first "$wine_assets" /s
  first_pid=$saver_pid
  if wait_for 60 has_line "$(trace_of first)" "ssr true"; then
    wait_for 20 show_ready
    first_windows=$(show_windows)
    start_saver beside "$wine_assets" /s
    check "with the dialog open a second /s shows too" wait_for 60 has_line "$(trace_of beside)" "ssr true"
    wait_for 20 second_show_ready "$first_windows"
    xdotool key space
    check "the second show ends on its key" wait_for 10 ended
    # The keyboard focus now belongs to whichever window Wine picks; a click goes to the
    # top-most window under the pointer, the first show.
    saver_pid=$first_pid
    only_first_left() { [ "$(show_windows)" = "$first_windows" ]; }
    wait_for 10 only_first_left
    xdotool click 1
    check "then the first ends on a click" wait_for 10 ended
  else
    fail "show before the dialog test did not start"
  fi
else
  fail "the stand-in dialog window did not open"
fi
stop "$dialog_pid"
stop_saver

note "--- a message in another script, on a show without assets"
LC_ALL=C.UTF-8 wine reg add 'HKCU\Software\Lumivane\Startup' /v Message /t REG_SZ /d 'Frohes Fest ÄÖÜ Привет 新年快乐' /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Lumivane\Startup' /v MessageOn /t REG_SZ /d 1 /f >/dev/null 2>&1
start_saver noassets 'C:\no\such\folder' /s
if wait_for 60 has_line "$(trace_of noassets)" "ssr true"; then
  message_drawn() {
    shot "$work/noassets.png" &&
      convert "$work/noassets.png" -crop 600x40+0+0 +repage "$work/message.png" &&
      more_than "$(lit_fraction "$work/message.png")" 0.01
  }
  wait_for 20 message_drawn
  convert "$work/noassets.png" -crop 1024x600+0+100 +repage "$work/below_message.png"
  check "with no asset folder the show runs black" test "$(lit_fraction "$work/below_message.png")" = 0
  check "the message is drawn at the top left" more_than "$(lit_fraction "$work/message.png")" 0.01
  xdotool key Escape
  check "and it ends on a key as usual" wait_for 5 ended
else
  fail "show without assets did not start"
fi
stop_saver
wine reg add 'HKCU\Software\Lumivane\Startup' /v MessageOn /t REG_SZ /d 0 /f >/dev/null 2>&1

note "--- switches that start nothing, settings and password"
n=0
for sw in /x -s / /q; do
  n=$((n + 1))
  check "\"$sw\" ends at once with no window" run_saver "none$n" 60 "$sw"
  check "\"$sw\" loaded nothing" test ! -s "$(trace_of "none$n")"
done
check "\"/a\" ends without crashing" run_saver password 60 /a
check "\"/a\" loads the show window before the password call, then leaves through the exit path" \
  in_order "$(trace_of password)" "load begin" "cursor hidden" "load end" "password" "ssr false" "cursor shown" "end"
check "\"/a\" does not set the saver flag" bash -c "! grep -qx 'ssr true' '$(trace_of password)'"

note "--- preview"
wine "$pane" "$wine_scr" 60 >"$work/preview.log" 2>&1
pane_rc=$?
tr -d '\r' <"$work/preview.log" | while IFS= read -r line; do note "$line"; done
check "preview child covers the pane and ends with it" test "$pane_rc" -eq 0
check "\"/p\" with no window number ends at once" run_saver preview_none 60 /p
check "\"/p\" with a number that is no window ends at once" run_saver preview_bad 60 /p 123456

note "--- a 16:9 screen (1920 x 1080): composed at the screen's own size"
# Wine's desktop belongs to one X server: the prefix is ended and started again on the new one.
end_wine_prefix
start_x 1920x1080x24
use_wine_prefix "$work/prefix"
start_saver wide "$wine_assets" /s
t_w=$(trace_of wide)
if wait_for 90 has_line "$t_w" "ssr true"; then
  check "the window covers the 1920 x 1080 screen" has_line "$t_w" "shown 1920x1080"
  wait_for 20 screen_lit "$work/wide1.png"
  # A few seconds in: the scenery and the first rockets drawn.
  sleep 3
  shot "$work/wide.png"
  check "1920 x 1080: no black bars beside or below the scenery" scenery_reaches_the_edges "$work/wide.png" 1920 1080
  read -r top bottom < <(scenery_rows 1920 1080)
  repeats=$(repeated_columns "$work/wide.png" 720 1200 "$top" "$bottom")
  check "1920 x 1080: drawn at the screen's resolution, not stretched ($repeats of neighbouring columns repeat)" \
    awk -v r="$repeats" 'BEGIN { exit !(r < 0.15) }'
  pid=$(saver_pid)
  if [ -n "$pid" ] && [ -r "/proc/$pid/stat" ]; then
    cpu=$(cpu_percent_over "$pid" 20)
    rss=$(proc_kb "$pid" VmRSS)
    note "measured at 1920 x 1080: show process CPU $cpu % of one core over 20 s, RSS $rss kB"
  fi
  frames_line=$(grep '^frames ' "$t_w" | tail -n 1)
  [ -n "$frames_line" ] && note "measured at 1920 x 1080: $frames_line"
  # Traced with the first frame-rate report, ten seconds in.
  first_line=$(grep '^first frame after ' "$t_w" | head -n 1)
  [ -n "$first_line" ] && note "measured at 1920 x 1080: $first_line (from the process's creation)"
  xdotool key space
  check "1920 x 1080: a key ends the show" wait_for 10 ended
else
  fail "the show at 1920 x 1080 did not start"
fi
stop_saver

note "--- several monitors: 1920 x 1080 (primary) and 1280 x 1024 to its right"
need_tools Xorg xrandr cvt xsetroot openbox xprop
primary_geometry=1920x1080+0+0
second_geometry=1280x1024+1920+0
# Pixels of the desktop's own green in a picture: whatever the show left uncovered.
green_pixels() {  # file
  convert "$1" -fill black +opaque "#30a030" -fill white -opaque "#30a030" -colorspace gray \
    -format "%[fx:round(mean * w * h)]" info: 2>/dev/null || echo unknown
}
# A screenshot cut into the two monitors: <base>-1.png and <base>-2.png.
shot_monitors() {  # base
  shot "$1.png" &&
    convert "$1.png" -crop "$primary_geometry" +repage "$1-1.png" &&
    convert "$1.png" -crop "$second_geometry" +repage "$1-2.png"
}
# Both monitors are covered (no green) and lit by the show.
both_monitors_shown() {  # base
  shot_monitors "$1" &&
    [ "$(green_pixels "$1-1.png")" = 0 ] && [ "$(green_pixels "$1-2.png")" = 0 ] &&
    more_than "$(lit_fraction "$1-1.png")" 0.002 && more_than "$(lit_fraction "$1-2.png")" 0.002
}
# The primary monitor shows the show; the second is covered and black.
only_primary_shown() {  # base
  shot_monitors "$1" &&
    [ "$(green_pixels "$1-1.png")" = 0 ] && more_than "$(lit_fraction "$1-1.png")" 0.002 &&
    [ "$(green_pixels "$1-2.png")" = 0 ] && [ "$(lit_fraction "$1-2.png")" = 0 ]
}
changed_pixels() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# A fresh X server of the given monitors, with or without a window manager, and the prefix
# started again on it (Wine's desktop belongs to one X server).
monitors_with() {  # wm (openbox or none), WxH...
  local wm=$1; shift
  end_wine_prefix
  stop "${e2e_xvfb_pid:-}"
  [ -n "${wm_pid:-}" ] && stop "$wm_pid"
  wm_pid=""
  start_monitors "$@"
  if [ "$wm" = openbox ]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    track "$wm_pid"
    wait_for 20 wm_running || fail "openbox did not start (see $work/openbox.log)"
  fi
  use_wine_prefix "$work/prefix"
}
# Starts a show on the monitors and waits until both are covered: name; true when they were.
start_monitor_show() {  # name base
  start_saver "$1" "$wine_assets" /s
  wait_for 90 has_line "$(trace_of "$1")" "ssr true" || return 1
  wait_for 30 "${2:-both_monitors_shown}" "$work/$1-first"
}

cpu_two=""
cpu_one=""
for wm in openbox none; do
  note "--- two monitors, window manager: $wm"
  monitors_with "$wm" 1920x1080 1280x1024
  wine reg add 'HKCU\Software\Lumivane\Startup' /v AllMonitors /t REG_SZ /d 1 /f >/dev/null 2>&1
  name=two-$wm
  xdotool mousemove 960 540
  if start_monitor_show "$name"; then
    t=$(trace_of "$name")
    check "$wm: the show covers the virtual screen (3200 x 1080)" has_line "$t" "shown 3200x1080"
    check "$wm: a window and a screen on each monitor, the primary first" \
      in_order "$t" "shown 3200x1080" "screen $primary_geometry" "screen $second_geometry"
    pass "$wm: both monitors show the show, none of the desktop's green left"
    if [ "$wm" = none ]; then
      pid=$(saver_pid)
      [ -n "$pid" ] && cpu_two=$(cpu_percent_over "$pid" 15)
    else
      sleep 3
    fi
    shot_monitors "$work/$name-later"
    for n in 1 2; do
      diff_pixels=$(changed_pixels "$work/$name-first-$n.png" "$work/$name-later-$n.png")
      check "$wm: the picture on monitor $n changes over time ($diff_pixels pixels differ)" more_than "${diff_pixels:-0}" 500
      check "$wm: still no green on monitor $n" test "$(green_pixels "$work/$name-later-$n.png")" = 0
    done
    check "$wm: the primary monitor's scenery reaches its edges" \
      scenery_reaches_the_edges "$work/$name-later-1.png" 1920 1080
    check "$wm: the second monitor's scenery reaches its edges, at its own size" \
      scenery_reaches_the_edges "$work/$name-later-2.png" 1280 1024
    t_key=$(ms_to_end xdotool key space)
    check "$wm: a key ends the show on both monitors (${t_key} ms)" within_ms "$t_key" 2000
  else
    fail "$wm: the show did not cover both monitors (see $work/$name-first*.png, green $(green_pixels "$work/$name-first-1.png") and $(green_pixels "$work/$name-first-2.png") pixels)"
  fi
  stop_saver

  # A click where the pointer already rests: no movement, so only the click can end the show.
  for place in "1 960 540" "2 2560 512"; do
    read -r n x y <<<"$place"
    name=click$n-$wm
    xdotool mousemove "$x" "$y"
    if start_monitor_show "$name"; then
      t_click=$(ms_to_end xdotool click 1)
      check "$wm: a click on monitor $n ends the show (${t_click} ms)" within_ms "$t_click" 2000
    else
      fail "$wm: the show for the click on monitor $n did not cover both monitors"
    fi
    stop_saver
  done

  wine reg add 'HKCU\Software\Lumivane\Startup' /v AllMonitors /t REG_SZ /d 0 /f >/dev/null 2>&1
  name=primary-only-$wm
  xdotool mousemove 960 540
  if start_monitor_show "$name" only_primary_shown; then
    check "$wm: with the switch off, one screen, on the primary monitor" \
      in_order "$(trace_of "$name")" "shown 3200x1080" "screen $primary_geometry"
    check "$wm: with the switch off, the second monitor's window is black" \
      has_line "$(trace_of "$name")" "black $second_geometry"
    pass "$wm: \"AllMonitors\" = \"0\": the primary shows the show, the second monitor is covered and black"
    if [ "$wm" = none ]; then
      pid=$(saver_pid)
      [ -n "$pid" ] && cpu_one=$(cpu_percent_over "$pid" 15)
    fi
    xdotool key space
    check "$wm: with the switch off a key ends the show" wait_for 10 ended
  else
    fail "$wm: \"AllMonitors\" = \"0\": primary shown, second black (green $(green_pixels "$work/$name-first-2.png") px, lit $(lit_fraction "$work/$name-first-2.png") on the second)"
  fi
  stop_saver
  wine reg add 'HKCU\Software\Lumivane\Startup' /v AllMonitors /t REG_SZ /d 1 /f >/dev/null 2>&1
done

note "--- monitors changed while the show runs (no window manager)"
# The second monitor made smaller, then switched off: the monitors stay covered and the show goes
# on. Whether Wine tells the program (WM_DISPLAYCHANGE) is Wine's affair: a note, not a check.
second_smaller() {
  shot_monitors "$work/changed" && [ "$(green_pixels "$work/changed-2.png")" = 0 ] &&
    more_than "$(lit_fraction "$work/changed-2.png")" 0.002
}
changes() { grep -cx "monitors changed" "$(trace_of change)" 2>/dev/null; }
xdotool mousemove 960 540
if start_monitor_show change; then
  line=$(cvt 1024 768 60 | awk '/^Modeline/ { $1 = ""; $2 = ""; print }')
  # shellcheck disable=SC2086
  xrandr --newmode 1024x768_lv $line >/dev/null 2>&1
  xrandr --addmode DUMMY1 1024x768_lv >/dev/null 2>&1
  xrandr --output DUMMY1 --mode 1024x768_lv --pos 1920x0 >>"$work/xrandr.log" 2>&1
  second_geometry=1024x768+1920+0
  check "a monitor made smaller stays covered and lit" wait_for 20 second_smaller
  xrandr --output DUMMY1 --off >>"$work/xrandr.log" 2>&1
  sleep 3
  check "the show goes on on the monitor left" running
  primary_lit() {
    shot "$work/left.png" && convert "$work/left.png" -crop "$primary_geometry" +repage "$work/left-1.png" &&
      [ "$(green_pixels "$work/left-1.png")" = 0 ] &&
      more_than "$(lit_fraction "$work/left-1.png")" 0.002
  }
  check "the monitor left shows the show" wait_for 10 primary_lit
  xdotool key space
  check "after the changes a key ends the show" wait_for 10 ended
  note "the show was told of $(changes) monitor changes"
else
  fail "the show for the monitor changes did not cover both monitors"
fi
stop_saver
[ -n "$cpu_two" ] && note "measured: show process CPU $cpu_two % of one core over 15 s on two monitors (1920 x 1080 + 1280 x 1024)"
[ -n "$cpu_one" ] && note "measured: show process CPU $cpu_one % of one core over 15 s on the primary only (1920 x 1080, same server)"

note "--- one monitor at 2560 x 1440, no window manager"
monitors_with none 2560x1440
primary_geometry=2560x1440+0+0
xdotool mousemove 1280 720
start_saver big "$wine_assets" /s
if wait_for 90 has_line "$(trace_of big)" "ssr true"; then
  big_shown() {
    shot "$work/big.png" && [ "$(green_pixels "$work/big.png")" = 0 ] && more_than "$(lit_fraction "$work/big.png")" 0.002
  }
  check "2560 x 1440: the whole monitor shows the show, no green" wait_for 30 big_shown
  check "2560 x 1440: one screen at the monitor's full size" \
    in_order "$(trace_of big)" "shown 2560x1440" "screen 2560x1440+0+0"
  sleep 2
  shot "$work/big.png"
  check "2560 x 1440: the scenery reaches the edges" scenery_reaches_the_edges "$work/big.png" 2560 1440
  xdotool key space
  check "2560 x 1440: a key ends the show" wait_for 10 ended
else
  fail "the show at 2560 x 1440 did not start"
fi
stop_saver

finish
