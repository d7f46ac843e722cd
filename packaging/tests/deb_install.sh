#!/usr/bin/env bash
# Installs the Debian package with apt (dependencies from the archive), runs the installed program
# under Xvfb from the installed paths, then removes the package and checks nothing is left.
# Needs root (apt-get, dpkg), Xvfb, xdotool, ImageMagick and strace.
#
# Usage: deb_install.sh <dist-dir>      (holds lumivane_<version>_<arch>.deb; the newest is taken)
# Environment: LUMIVANE_PKG_TEST_DIR  work folder, default <dist-dir>/../pkg-test-deb
# Prints one line per check and "N passed, M failed"; exits non-zero on any failure.
set -u

if [ $# -lt 1 ]; then
  echo "usage: $0 <dist-dir>" >&2
  exit 2
fi
dist=$(realpath "$1")
work=${LUMIVANE_PKG_TEST_DIR:-$(dirname "$dist")/pkg-test-deb}

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL $*"; }
check() {  # description, command...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

deb=$(ls "$dist"/lumivane_*_"$(dpkg --print-architecture)".deb 2>/dev/null | sort -V | tail -n 1)
[ -n "$deb" ] || { fail "no lumivane_*_$(dpkg --print-architecture).deb in $dist"; finish; }
[ "$(id -u)" = 0 ] || { fail "installing a package needs root"; finish; }
for tool in Xvfb xdotool xwd convert strace; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed"; finish; }
done

rm -rf "$work"
mkdir -p "$work/home"

wait_for() {  # seconds, command...
  local seconds=$1; shift
  local end=$(( $(date +%s%N) + seconds * 1000000000 ))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    if "$@"; then return 0; fi
    sleep 0.2
  done
  return 1
}
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }
installed() { dpkg-query -W -f='${Status}' lumivane 2>/dev/null | grep -q "install ok installed"; }

echo "--- the package"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libsdl2-2.0-0 libfreetype6 libfontconfig1 libx11-6 fonts-liberation; do
  check "depends on $dep" grep -q "\b$dep\b" <<<"$depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/lumivane ./usr/share/lumivane/bg.bmp ./usr/share/lumivane/shoot01.wav \
            ./usr/share/lumivane/bg-left.bmp ./usr/share/lumivane/2x/bg.bmp ./usr/share/lumivane/3x/LV01.BMP \
            ./usr/share/xscreensaver/config/lumivane.xml ./usr/share/applications/lumivane-settings.desktop; do
  check "holds $path" grep -q " $path\$" <<<"$contents"
done
check "holds the XScreenSaver link ./usr/libexec/xscreensaver/lumivane -> ../../bin/lumivane" \
  grep -q " ./usr/libexec/xscreensaver/lumivane -> ../../bin/lumivane\$" <<<"$contents"
check "nothing outside /usr" bash -c "! grep -v ' \\./usr/' <<<\"\$1\" | grep -q ." _ "$contents"

echo "--- installing with apt"
if installed; then
  echo "     note: lumivane was installed already; removing it first"
  dpkg -r lumivane >"$work/preremove.log" 2>&1
fi
apt_get install -y "$deb" >"$work/apt-install.log" 2>&1
check "apt-get install -y $(basename "$deb") succeeds" test $? -eq 0
check "dpkg lists the package as installed" installed
mapfile -t files < <(dpkg -L lumivane 2>/dev/null | while read -r p; do [ -d "$p" ] || echo "$p"; done)
all_present() { local f; for f in "${files[@]}"; do [ -e "$f" ] || { echo "     missing: $f"; return 1; }; done; }
check "every file of the package is on disk (${#files[@]} files)" all_present
check "/usr/bin/lumivane is a program" test -x /usr/bin/lumivane
check "the XScreenSaver link reaches /usr/bin/lumivane" test "$(readlink -f /usr/libexec/xscreensaver/lumivane)" = /usr/bin/lumivane
if command -v xmllint >/dev/null; then
  check "the XScreenSaver entry is well-formed XML" xmllint --noout /usr/share/xscreensaver/config/lumivane.xml
fi
desktop=/usr/share/applications/lumivane-settings.desktop
if command -v desktop-file-validate >/dev/null; then
  check "the settings launcher passes desktop-file-validate" desktop-file-validate "$desktop"
fi
check "the settings launcher runs \"lumivane /c\"" grep -qx 'Exec=lumivane /c' "$desktop"

echo "--- running the installed program"
display=""
for n in 81 82 83 84 85 86 87 88 89; do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
if [ -z "$display" ]; then
  fail "no free X display between :81 and :89"
else
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null; [ -n "${show_pid:-}" ] && kill "$show_pid" 2>/dev/null' EXIT
  wait_for 20 test -e "/tmp/.X11-unix/X$display" || fail "Xvfb :$display did not start"
  export DISPLAY=":$display"
  shot() { xwd -root -silent | convert xwd:- "$1"; }
  lit_fraction() { convert "$1" -colorspace gray -threshold 12% -format "%[fx:mean]" info:; }
  more_than() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
  screen_lit() { shot "$work/show.png" && more_than "$(lit_fraction "$work/show.png")" 0.002; }
  running() { kill -0 "$show_pid" 2>/dev/null; }
  ended() { ! running; }
  # A clean user: no settings yet, settings under XDG_CONFIG_HOME, started from outside any tree.
  (cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" SDL_AUDIODRIVER=dummy \
     exec strace -f -qq -e trace=openat -o "$work/openat.log" lumivane --window) >"$work/show.log" 2>&1 &
  show_pid=$!
  check "lumivane --window draws (screen not black)" wait_for 60 screen_lit
  check "the pictures come from /usr/share/lumivane" grep -q 'openat(.*"/usr/share/lumivane/bg\.bmp", [^)]*) = [0-9]' "$work/openat.log"
  check "the sounds come from /usr/share/lumivane" grep -q 'openat(.*"/usr/share/lumivane/shoot01\.wav", [^)]*) = [0-9]' "$work/openat.log"
  check "the first run wrote its settings to \$XDG_CONFIG_HOME/lumivane/lumivane.ini" \
    wait_for 10 test -s "$work/home/config/lumivane/lumivane.ini"
  # The key goes to the focused window: focus the show's (strace stands between us and its pid).
  find_window() { window=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
  window=""
  if wait_for 10 find_window; then
    xdotool windowfocus "$window" 2>/dev/null
    xdotool mousemove --window "$window" 100 100 2>/dev/null
  fi
  sleep 0.5
  xdotool key space
  check "a key press ends it" wait_for 15 ended
  running && kill "$show_pid" 2>/dev/null
  show_pid=""

  # The launcher's command opens the settings dialog, and only that.
  (cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" SDL_AUDIODRIVER=dummy \
     exec lumivane /c) >"$work/settings.log" 2>&1 &
  settings_pid=$!
  control_box() { xdotool search --onlyvisible --name "^Lumivane Control Box" >/dev/null 2>&1; }
  check "\"lumivane /c\" opens \"Lumivane Control Box\"" wait_for 30 control_box
  check "\"lumivane /c\" opens no show window" bash -c "! xdotool search --onlyvisible --name '^Lumivane\$' >/dev/null 2>&1"
  kill "$settings_pid" 2>/dev/null
fi

echo "--- removing"
dpkg -r lumivane >"$work/remove.log" 2>&1
check "dpkg -r lumivane succeeds" test $? -eq 0
check "the package is no longer installed" bash -c "! dpkg-query -W -f='\${Status}' lumivane 2>/dev/null | grep -q 'install ok installed'"
none_left() { local f; for f in "${files[@]}"; do [ ! -e "$f" ] && [ ! -L "$f" ] || { echo "     left: $f"; return 1; }; done; }
check "every file of the package is gone" none_left
check "the data folder /usr/share/lumivane is gone" test ! -e /usr/share/lumivane
check "the XScreenSaver link is gone" test ! -L /usr/libexec/xscreensaver/lumivane
finish
