# shellcheck shell=bash
# Wine prefixes for the tests: made once, booted, and warmed before anything is timed.
# Sourced by cmake/wine-run (the unit tests under ctest) and scripts/lib/e2e.sh.

# Prints nothing on success; true once `prefix` is booted and warm. Several callers may race for
# the same prefix (ctest -j): one makes it under a lock, the others wait for it. A boot that fails
# is retried on a fresh prefix (a first boot on a fresh machine has been seen to fail once and
# then succeed); when every try fails, what wineboot printed goes to stderr. Environment: WINEARCH
# (optional) as for wineboot. Sets WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES for the caller.
wine_prefix_ready() {  # prefix
  local prefix=$1
  export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  [ -f "$prefix/.ready" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/.ready" ] && exit 0
    log="$prefix.log"
    for try in 1 2 3; do
      {
        echo "--- try $try: wineboot -i"
        timeout 300 wineboot -i 2>&1
        echo "--- wineboot exit $?"
      } >"$log" 2>&1
      if grep -qx -- "--- wineboot exit 0" "$log"; then
        # A fresh prefix finishes parts of its set-up on the first program start after the
        # boot (the server starting again, its services, registry flushes): pay that here, not
        # in the first timed start of a test.
        timeout 120 wine cmd /c exit >>"$log" 2>&1
        # Ready only once the server has gone, so nobody meets a half-written prefix.
        wineserver -w
        touch "$prefix/.ready"
        exit 0
      fi
      wineserver -k >/dev/null 2>&1
      wineserver -w >/dev/null 2>&1
      rm -rf "$prefix"
      sleep $((try * 2))
    done
    echo "wine_prefix_ready: wineboot failed three times for $prefix; the last try printed:" >&2
    tail -n 40 "$log" >&2
    exit 1
  ) 9>"$prefix.lock"
  [ -f "$prefix/.ready" ]
}
