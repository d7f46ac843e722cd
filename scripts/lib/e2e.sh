# shellcheck shell=bash
# The pieces every end-to-end and install test shares: checks with one output format and a
# summary, polling instead of fixed sleeps, an X server of our own, Wine prefixes, and one
# clean-up list that ends only what was started here (by process id, never by name).
#
# Source it, then call e2e_begin <work folder> before starting anything:
#   . "$(dirname "$0")/../../scripts/lib/e2e.sh"
# Output: "ok - <what>" or "FAIL - <what>" per check, "     <text>" for notes and figures, and
# "N passed, M failed" at the end; finish exits non-zero on any failure.

e2e_lib_dir=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=wine.sh
. "$e2e_lib_dir/wine.sh"

e2e_passed=0
e2e_failed=0
e2e_pids=()
e2e_prefixes=()
e2e_cleanups=()

pass() { e2e_passed=$((e2e_passed + 1)); echo "ok - $*"; }
fail() { e2e_failed=$((e2e_failed + 1)); echo "FAIL - $*"; }
note() { echo "     $*"; }
check() {  # description, command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
# Prints the summary and ends the script: status 0 only when nothing failed.
finish() {
  echo "$e2e_passed passed, $e2e_failed failed"
  [ "$e2e_failed" -eq 0 ]
  exit $?
}
# A failure that makes the rest pointless: counted, then the summary.
abort() { fail "$*"; finish; }

# Polls `command` every 0.1 s for up to `seconds` (fractions allowed); true once it succeeds.
wait_for() {  # seconds, command...
  local seconds=$1; shift
  local end
  # In milliseconds: awk's integers may stop at 2^31.
  end=$(( $(date +%s%3N) + $(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000 }') ))
  while true; do
    "$@" && return 0
    [ "$(date +%s%3N)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# A process started here, to end on the way out (pass the id of something started with &).
track() { e2e_pids+=("$@"); }
# A command to run on the way out, after the tracked processes have been ended.
on_exit() { e2e_cleanups+=("$*"); }
# A child that has ended stays as a zombie until waited for; that counts as ended.
pid_alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
pid_ended() { ! pid_alive "$1"; }
# CPU time a process has used so far, in clock ticks; a line of its /proc status, in kB.
proc_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
proc_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
# The CPU share, in % of one core, that a process uses over the next SECONDS.
cpu_percent_over() {  # pid seconds
  local c0 c1 t0 t1
  c0=$(proc_cpu_ticks "$1"); t0=$(date +%s%N)
  sleep "$2"
  c1=$(proc_cpu_ticks "$1"); t1=$(date +%s%N)
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v ns="$((t1 - t0))" 'BEGIN { printf "%.1f", 100 * c / hz / (ns / 1e9) }'
}
# Ends one process started here and waits for it (TERM, then KILL after five seconds).
stop() {  # pid
  [ -n "${1:-}" ] || return 0
  if pid_alive "$1"; then
    kill "$1" 2>/dev/null
    wait_for 5 pid_ended "$1" || kill -KILL "$1" 2>/dev/null
  fi
  wait "$1" 2>/dev/null
  return 0
}

e2e_cleanup() {
  local i p
  # Everything left in a prefix made here was started by this test; it goes before the display.
  for p in "${e2e_prefixes[@]}"; do WINEPREFIX="$p" wineserver -k >/dev/null 2>&1; done
  for p in "${e2e_prefixes[@]}"; do WINEPREFIX="$p" wineserver -w >/dev/null 2>&1; done
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do stop "${e2e_pids[i]}"; done
  for ((i = ${#e2e_cleanups[@]} - 1; i >= 0; i--)); do eval "${e2e_cleanups[i]}"; done
}

# Starts the bookkeeping: makes `work` empty and installs the clean-up.
e2e_begin() {  # work folder
  e2e_work=$1
  rm -rf "$e2e_work"
  mkdir -p "$e2e_work"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
}

# Starts Xvfb on a display it picks itself (-displayfd), waits until it accepts clients, and
# exports DISPLAY. The server is on the clean-up list.
start_x() {  # screen geometry, e.g. 1024x768x24
  local geometry=$1 file="$e2e_work/xvfb.display"
  : >"$file"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$file" >"$e2e_work/xvfb.log" 2>&1 &
  await_x_server $! "$file" "Xvfb did not start (see $e2e_work/xvfb.log)"
}

# Waits for the X server just started (its pid, the file it writes its display number to) to
# announce its display, then exports DISPLAY; the server is on the clean-up list.
await_x_server() {  # pid, display file, message if it does not start
  local file=$2
  e2e_xvfb_pid=$1
  track "$e2e_xvfb_pid"
  x_announced() { [ -s "$file" ] || ! pid_alive "$e2e_xvfb_pid"; }
  wait_for 30 x_announced
  local n
  n=$(head -n 1 "$file" | tr -dc '0-9')
  if [ -z "$n" ] || ! pid_alive "$e2e_xvfb_pid"; then
    abort "$3"
  fi
  export DISPLAY=":$n"
}

# An X server with several monitors: the dummy video driver lays them out through RandR (Xvfb
# cannot: its heads all sit at 0,0). Each argument is a monitor WxH placed at its right of the one
# before, the first one primary, e.g. start_monitors 1920x1080 1280x1024. The desktop is painted
# green, so whatever a show leaves uncovered shows in a screenshot. Exports DISPLAY.
start_monitors() {  # WxH...
  local total_w=0 max_h=0 m w h
  for m in "$@"; do
    w=${m%x*} h=${m#*x}
    total_w=$((total_w + w))
    [ "$h" -gt "$max_h" ] && max_h=$h
  done
  local conf="$e2e_work/dummy-x.conf" file="$e2e_work/dummy-x.display"
  cat >"$conf" <<CONF
Section "Device"
  Identifier "d0"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Monitor"
  Identifier "m0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "s0"
  Device "d0"
  Monitor "m0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $total_w $max_h
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
CONF
  : >"$file"
  Xorg -displayfd 3 -config "$conf" -logfile "$e2e_work/dummy-x.log" -noreset -nolisten tcp 3>"$file" \
    >"$e2e_work/dummy-x.out" 2>&1 &
  await_x_server $! "$file" "the dummy X server did not start (see $e2e_work/dummy-x.log)"
  local i=0 x=0 args=() mode line
  for m in "$@"; do
    w=${m%x*} h=${m#*x}
    mode="${w}x${h}_lv"
    # a modeline of the right size; the dummy driver takes any timing
    line=$(cvt "$w" "$h" 60 | awk '/^Modeline/ { $1 = ""; $2 = ""; print }')
    xrandr --newmode "$mode" $line >/dev/null 2>&1
    xrandr --addmode "DUMMY$i" "$mode" >/dev/null 2>&1
    args+=(--output "DUMMY$i" --mode "$mode" --pos "${x}x0")
    [ "$i" -eq 0 ] && args+=(--primary)
    x=$((x + w))
    i=$((i + 1))
  done
  xrandr "${args[@]}" >"$e2e_work/xrandr.log" 2>&1 || abort "xrandr could not lay out $* (see $e2e_work/xrandr.log)"
  local listed
  listed=$(xrandr --listmonitors | awk 'NR == 1 { print $2 }')
  [ "$listed" = "$#" ] || abort "the dummy X server shows $listed monitors, not $#"
  xsetroot -solid "#30a030"
}

# Makes (or reuses) a booted, warmed Wine prefix and exports WINEPREFIX for it; a server kept
# running for the test spares every program start the server's own start-up. Everything in the
# prefix is ended on the way out. Set WINEARCH first for a particular kind of prefix.
use_wine_prefix() {  # prefix folder
  local prefix=$1
  wine_prefix_ready "$prefix" || abort "the Wine prefix $prefix could not be made"
  e2e_prefixes+=("$prefix")
  wineserver -p >/dev/null 2>&1
  timeout 120 wine cmd /c exit >/dev/null 2>&1
}
# Ends everything in the current prefix and waits for its server to go.
end_wine_prefix() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}

# Pictures of the screen.
shot() {  # file [window id]
  if [ -n "${2:-}" ]; then xwd -id "$2" -silent; else xwd -root -silent; fi 2>/dev/null | convert xwd:- "$1" 2>/dev/null
}
# Fraction of pixels brighter than 12 %.
lit_fraction() { convert "$1" -colorspace gray -threshold 12% -format "%[fx:mean]" info:; }
more_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# Fails with a clear message when a tool is not installed.
need_tools() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || abort "$tool is not installed"; done
}
need_files() {
  local f
  for f in "$@"; do [ -f "$f" ] || abort "missing $f"; done
}

# A show composed at the screen's own size: the 800 x 600 scene scaled by s = min(W/800, H/600),
# centred, the background's rows (logical 200 to 600) widened by its side pieces to the screen's
# edges. Prints "top bottom" of those rows in screen pixels, two pixels in from each end.
scenery_rows() {  # width height
  awk -v w="$1" -v h="$2" 'BEGIN { s = w / 800 < h / 600 ? w / 800 : h / 600; oy = (h - 600 * s) / 2
    printf "%d %d\n", oy + 200 * s + 2, oy + 600 * s - 2 }'
}
# Brightest value (0..1) of one column of a picture between two rows.
column_peak() {  # file x top bottom
  convert "$1" -crop "1x$(($4 - $3))+$2+$3" +repage -colorspace gray -format "%[fx:maxima]" info: 2>/dev/null || echo 0
}
# No black bars: the leftmost, middle and rightmost columns of the scenery rows each hold
# something lit. A letterboxed picture leaves the outer columns black from top to bottom.
scenery_reaches_the_edges() {  # file width height
  local file=$1 w=$2 h=$3 top bottom x
  read -r top bottom < <(scenery_rows "$w" "$h")
  for x in 0 $((w / 2)) $((w - 1)); do
    more_than "$(column_peak "$file" "$x" "$top" "$bottom")" 0.015 || { note "column $x of rows $top-$bottom is black"; return 1; }
  done
}
# Share (0..1) of neighbouring columns that are identical (every pixel) over the rows top..bottom between
# columns x0 and x1. An 800-pixel-wide picture stretched (nearest pixel) to W columns repeats
# 1 - 800 / W of them (0.44 at 1440); a picture drawn at its own size, with detail in every
# column, repeats few.
repeated_columns() {  # file x0 x1 top bottom
  local file=$1 x0=$2 x1=$3 top=$4 bottom=$5 w
  w=$(($3 - $2))
  convert "$file" -crop "$((w - 1))x$((bottom - top))+$x0+$top" +repage \
    \( "$file" -crop "$((w - 1))x$((bottom - top))+$((x0 + 1))+$top" +repage \) \
    -compose difference -composite -colorspace gray -threshold 0 -scale "$((w - 1))x1!" -depth 16 txt:- 2>/dev/null |
    awk -F'[()]' 'NR > 1 { n++; split($2, v, ","); if (v[1] + 0 == 0) same++ }
                  END { printf "%.3f\n", n ? same / n : 1 }'
}
