#!/usr/bin/env bash
# How soon lumivane.scr /s shows its first frame under Wine and Xvfb: several runs at each screen
# size on one warm prefix, the "first frame after N ms" of each run's host trace, and the median.
# The start-up marks of the median run are printed beside it. A measurement, not a test: the
# figures depend on the machine and what else runs on it, so programs to compare (LUMIVANE_SCRS,
# paths separated by spaces; the build's own lumivane.scr without it) take turns run by run.
# Usage: first_frame_times.sh <build dir holding lumivane.scr> <asset dir> <runs> <WxH>...
set -u

if [ $# -lt 4 ]; then
  echo "usage: $0 <build-dir> <assets-dir> <runs> <WxH>..." >&2
  exit 2
fi
build=$(realpath "$1")
assets=$(realpath "$2")
runs=$3
shift 3
read -r -a scrs <<<"${LUMIVANE_SCRS:-$build/lumivane.scr}"
work="$build/first-frame"

. "$(dirname "$0")/../../../scripts/lib/e2e.sh"
need_files "${scrs[@]}"
need_tools Xvfb xdotool

e2e_begin "$work"
unset LUMIVANE_ASSETS LUMIVANE_TRACE_HOST

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
first_frame_in() { grep -q '^first frame after ' "$1" 2>/dev/null; }

for size in "$@"; do
  end_wine_prefix
  stop "${e2e_xvfb_pid:-}"
  start_x "${size}x24"
  use_wine_prefix "$work/prefix"
  wine_assets=$(winepath -w "$assets" 2>/dev/null)
  # The first round only warms the file cache and the prefix: not counted.
  for ((n = 0; n <= runs; n++)); do
    for ((k = 0; k < ${#scrs[@]}; k++)); do
      trace="$work/trace_${size}_${k}_$n.txt"
      rm -f "$trace"
      LUMIVANE_TRACE_HOST="$trace" LUMIVANE_ASSETS="$wine_assets" wine "${scrs[k]}" /s >"$work/run.log" 2>&1 &
      pid=$!
      track "$pid"
      # The figure is traced with the first frame-rate report, ten seconds in.
      wait_for 60 first_frame_in "$trace" || echo "$size ${scrs[k]} run $n: no first frame traced (see $trace)" >&2
      xdotool key space
      wait_for 10 pid_ended "$pid" || stop "$pid"
      wait "$pid" 2>/dev/null
    done
  done
  for ((k = 0; k < ${#scrs[@]}; k++)); do
    figures=()
    for ((n = 1; n <= runs; n++)); do
      ms=$(sed -n 's/^first frame after \([0-9]*\) ms$/\1/p' "$work/trace_${size}_${k}_$n.txt" 2>/dev/null | head -n 1)
      [ -n "$ms" ] && figures+=("$ms")
    done
    med=$(printf '%s\n' "${figures[@]}" | median)
    echo "$size ${scrs[k]}: first frame after ${figures[*]} ms; median $med ms"
    # The marks of a run whose figure is the median (or the nearest).
    best=""
    for ((n = 1; n <= runs; n++)); do
      trace="$work/trace_${size}_${k}_$n.txt"
      ms=$(sed -n 's/^first frame after \([0-9]*\) ms$/\1/p' "$trace" 2>/dev/null | head -n 1)
      [ -n "$ms" ] || continue
      d=$(awk -v a="$ms" -v b="$med" 'BEGIN { d = a - b; print d < 0 ? -d : d }')
      if [ -z "$best" ] || awk -v a="$d" -v b="$best_d" 'BEGIN { exit !(a < b) }'; then
        best=$trace
        best_d=$d
      fi
    done
    [ -n "$best" ] && grep '^start-up ' "$best" | sed 's/^/    /'
  done
done
