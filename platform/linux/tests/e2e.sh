#!/usr/bin/env bash
# End-to-end checks of the Linux program in its own Xvfb display.
# Usage: e2e.sh <native-build-dir> <assets-dir> [--measure]
# With --measure it also runs the show and XScreenSaver's fireworkx side by side for 20 s each
# and prints CPU per frame, memory and time to the first frame (figures only, never a failure).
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

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1"; }
check() { # check <name> <command...>
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

for tool in Xvfb xwd convert xdotool; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing"; echo "0 passed, 1 failed"; exit 1; }
done
for f in "$BIN" "$TESTWIN"; do
  [ -x "$f" ] || { echo "e2e: $f is not built"; echo "0 passed, 1 failed"; exit 1; }
done

TMP=$(mktemp -d)
PIDS=()
XVFB_PID=
cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT

# Our own display among :51..:59.
for n in 51 52 53 54 55 56 57 58 59; do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 800x600x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  ready=0
  for _ in $(seq 100); do
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then ready=1; break; fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$ready" = 1 ]; then
    export DISPLAY=":$n"
    break
  fi
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=
done
if [ -z "${DISPLAY:-}" ] || [ -z "$XVFB_PID" ]; then
  echo "e2e: no free Xvfb display in :51..:59"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "e2e: display $DISPLAY"

export SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$TMP/config"
unset XSCREENSAVER_WINDOW
INI="$XDG_CONFIG_HOME/lumivane/lumivane.ini"

# shot <file> [window id]: a PNG of the screen or of one window.
shot() {
  if [ -n "${2:-}" ]; then xwd -id "$2" -silent; else xwd -root -silent; fi 2>/dev/null | convert xwd:- "$1" 2>/dev/null
}
# Mean brightness 0..1 of a picture.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info: 2>/dev/null || echo 0; }
# Differing pixels between two pictures.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
is_bright() { awk -v b="$(brightness "$1")" 'BEGIN { exit !(b > 0.01) }'; }
# wait_picture <file> [window id]: polls (up to 20 s) until the screen or window is not black.
wait_picture() {
  local i
  for i in $(seq 80); do
    shot "$1" "${2:-}"
    is_bright "$1" && return 0
    sleep 0.25
  done
  return 1
}
# A child that has ended stays as a zombie until waited for; that counts as ended.
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
# ends_within <pid> <seconds>
ends_within() {
  local i
  for i in $(seq $(($2 * 20))); do
    alive "$1" || return 0
    sleep 0.05
  done
  return 1
}
exit_code_of() { wait "$1" 2>/dev/null; echo $?; }
pictures_differ() { [ "$(differing "$1" "$2")" -gt 500 ] 2>/dev/null; }
start_show() { # start_show <log> <args...>; sets SHOW_PID
  local log=$1
  shift
  "$BIN" --assets "$ASSETS" "$@" >"$log" 2>&1 &
  SHOW_PID=$!
  PIDS+=("$SHOW_PID")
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
  for _ in $(seq 1 50); do
    if xdotool search --name "Lumivane Control Box" >/dev/null 2>&1; then found=0; break; fi
    sleep 0.2
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ $found -eq 0 ] && grep -q '^SetReg=2' "$INI"
}
check "/c opens the control box" control_box
rm -f "$INI"
check "/a leaves passwords to the locker" bash -c "timeout 3 '$BIN' /a | grep -q 'screen locker'"
check "an unknown option is refused" run_switch 2 --bogus
check "--window-id needs a number" run_switch 2 --window-id nonsense
check "a window that does not exist is refused" run_switch 1 --window-id 0x12345

# --- The full-screen show: picture, seeded settings, ends on a key.
start_show "$TMP/show.log" --stats
check "the show draws a picture" wait_picture "$TMP/a.png"
sleep 3
shot "$TMP/b.png"
check "the picture changes" pictures_differ "$TMP/a.png" "$TMP/b.png"
check "the show is not ended by its own window appearing" alive "$SHOW_PID"
check "settings are seeded on the first run" grep -q '^SetReg=2' "$INI"
cp "$TMP/b.png" "$TMP/show.png"
xdotool key space
check "a key ends the show within two seconds" ends_within "$SHOW_PID" 2
check "the show exits with 0" test "$(exit_code_of "$SHOW_PID")" = 0
grep -q "frames" "$TMP/show.log" && sed -n 's/^lumivane: /e2e: show: /p' "$TMP/show.log"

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
sleep 2
check "the window appearing under the pointer is not a movement" alive "$SHOW_PID"
xdotool mousemove_relative 7 5
check "a real movement ends the show (MouseSens 1)" ends_within "$SHOW_PID" 2
sed -i 's/^MouseSens=.*/MouseSens=4/' "$INI"

# --- Drawing into someone else's window: input is not ours, a TERM ends it.
"$TESTWIN" 640 480 >"$TMP/win.id" &
WIN_PID=$!
PIDS+=("$WIN_PID")
for _ in $(seq 50); do [ -s "$TMP/win.id" ] && break; sleep 0.1; done
WID=$(head -n1 "$TMP/win.id")
embedded() { # embedded <name> <env assignment or -> <args...>
  local name=$1 envset=$2
  shift 2
  if [ "$envset" = "-" ]; then
    start_show "$TMP/embed.log" "$@"
  else
    env "$envset" "$BIN" --assets "$ASSETS" "$@" >"$TMP/embed.log" 2>&1 &
    SHOW_PID=$!
    PIDS+=("$SHOW_PID")
  fi
  check "$name: draws into the window" wait_picture "$TMP/e1.png" "$WID"
  xdotool mousemove 320 240 key space mousedown 1 mouseup 1 mousemove 100 100
  # The first airburst (third second) changes the picture; a loaded machine may take longer.
  changed() { shot "$TMP/e2.png" "$WID" && pictures_differ "$TMP/e1.png" "$TMP/e2.png"; }
  # A capture taken while the window is being updated can come out empty: judge by the polling,
  # not by one more capture.
  local waited=0 seen=1
  while [ $waited -lt 15 ]; do
    if changed; then seen=0; break; fi
    sleep 1
    waited=$((waited + 1))
  done
  check "$name: not ended by input" alive "$SHOW_PID"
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
PIDS+=("$WIN_PID")
for _ in $(seq 50); do [ -s "$TMP/win2.id" ] && break; sleep 0.1; done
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

# --- Side by side figures.
proc_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
proc_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
if [ "$MEASURE" = 1 ]; then
  SECONDS_RUN=20
  HZ=$(getconf CLK_TCK)
  echo "e2e: measuring ${SECONDS_RUN} s each at 800 x 600"
  start_show "$TMP/m.log" --stats
  sleep "$SECONDS_RUN"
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
  show_ms=$(awk -v t="$ticks" -v hz="$HZ" -v f="${frames:-0}" 'BEGIN { printf "%.3f", f ? 1000 * t / hz / f : 0 }')
  awk -v t="$ticks" -v hz="$HZ" -v f="${frames:-0}" -v s="$SECONDS_RUN" -v rss="$rss" -v hwm="$hwm" -v first="$first" -v r="$path" -v p="${presented:-0}" \
    'BEGIN { cpu = t / hz; printf "e2e: lumivane (%s path): %d frames (%d composed), %.1f fps, CPU %.2f s = %.1f%% of a core, %.3f ms CPU per frame, RSS %d kB (peak %d kB), first frame after %s ms\n", r, f, p, f / s, cpu, 100 * cpu / s, (f ? 1000 * cpu / f : 0), rss, hwm, first }' \
    | tee -a "$TMP/figures"
  FWX=/usr/libexec/xscreensaver/fireworkx
  if [ -x "$FWX" ]; then
    : >"$TMP/fwx.count"
    env LD_PRELOAD="$COUNTER_LIB" LUMIVANE_FRAME_COUNTER="$TMP/fwx.count" "$FWX" -root >/dev/null 2>&1 &
    FWX_PID=$!
    PIDS+=("$FWX_PID")
    sleep "$SECONDS_RUN"
    ticks=$(proc_cpu_ticks "$FWX_PID")
    rss=$(proc_kb "$FWX_PID" VmRSS)
    hwm=$(proc_kb "$FWX_PID" VmHWM)
    frames=$(od -An -t u8 "$TMP/fwx.count" 2>/dev/null | tr -d ' ')
    kill -TERM "$FWX_PID"
    awk -v t="$ticks" -v hz="$HZ" -v f="${frames:-0}" -v s="$SECONDS_RUN" -v rss="$rss" -v hwm="$hwm" -v mine="$show_ms" \
      'BEGIN { cpu = t / hz; per = f ? 1000 * cpu / f : 0
               printf "e2e: fireworkx: %d pictures put, %.1f per second, CPU %.2f s = %.1f%% of a core, %.3f ms CPU per picture, RSS %d kB (peak %d kB)\n", f, f / s, cpu, 100 * cpu / s, per, rss, hwm
               if (per > 0) printf "e2e: CPU per frame, lumivane / fireworkx: %.2f\n", mine / per }' \
      | tee -a "$TMP/figures"
  else
    echo "e2e: $FWX not installed (package xscreensaver-data-extra); no comparison"
  fi
  [ -n "${LUMIVANE_E2E_KEEP:-}" ] && cp "$TMP/figures" "$TMP/show.png" "$LUMIVANE_E2E_KEEP/" 2>/dev/null
fi
[ -n "${LUMIVANE_E2E_KEEP:-}" ] && cp "$TMP/show.png" "$TMP/e2.png" "$LUMIVANE_E2E_KEEP/" 2>/dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
