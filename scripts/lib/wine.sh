# shellcheck shell=bash
# Wine prefixes for the tests: made once, booted, and warmed before anything is timed.
# Sourced by cmake/wine-run (the unit tests under ctest) and scripts/lib/e2e.sh.

# Prints nothing; true once `prefix` is booted and warm. Several callers may race for the same
# prefix (ctest -j): one makes it under a lock, the others wait for it. Environment: WINEARCH
# (optional) as for wineboot. Sets WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES for the caller.
wine_prefix_ready() {  # prefix
  local prefix=$1
  export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  [ -f "$prefix/.ready" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      timeout 300 wineboot -i >/dev/null 2>&1 || exit 1
      # A fresh prefix finishes parts of its set-up on the first program start after the boot
      # (the server starting again, its services, registry flushes): pay that here, not in the
      # first timed start of a test.
      timeout 120 wine cmd /c exit >/dev/null 2>&1
      # Ready only once the server has gone, so nobody meets a half-written prefix.
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
  [ -f "$prefix/.ready" ]
}
