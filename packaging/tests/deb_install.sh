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

. "$(dirname "$0")/../../scripts/lib/e2e.sh"

deb=$(ls "$dist"/lumivane_*_"$(dpkg --print-architecture)".deb 2>/dev/null | sort -V | tail -n 1)
[ -n "$deb" ] || abort "no lumivane_*_$(dpkg --print-architecture).deb in $dist"
[ "$(id -u)" = 0 ] || abort "installing a package needs root"
need_tools Xvfb xdotool xwd convert strace

e2e_begin "$work"
mkdir -p "$work/home"

apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }
installed() { dpkg-query -W -f='${Status}' lumivane 2>/dev/null | grep -q "install ok installed"; }

note "--- the package"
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

note "--- installing with apt"
if installed; then
  note "note: lumivane was installed already; removing it first"
  dpkg -r lumivane >"$work/preremove.log" 2>&1
fi
apt_get install -y "$deb" >"$work/apt-install.log" 2>&1
check "apt-get install -y $(basename "$deb") succeeds" test $? -eq 0
check "dpkg lists the package as installed" installed
mapfile -t files < <(dpkg -L lumivane 2>/dev/null | while read -r p; do [ -d "$p" ] || echo "$p"; done)
all_present() { local f; for f in "${files[@]}"; do [ -e "$f" ] || { note "missing: $f"; return 1; }; done; }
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

note "--- running the installed program"
start_x 1024x768x24
show_pid=""
screen_lit() { shot "$work/show.png" && more_than "$(lit_fraction "$work/show.png")" 0.002; }
running() { [ -n "$show_pid" ] && pid_alive "$show_pid"; }
ended() { ! running; }
# A clean user: no settings yet, settings under XDG_CONFIG_HOME, started from outside any tree.
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" SDL_AUDIODRIVER=dummy \
   exec strace -f -qq -e trace=openat -o "$work/openat.log" lumivane --window) >"$work/show.log" 2>&1 &
show_pid=$!
track "$show_pid"
check "lumivane --window draws (screen not black)" wait_for 60 screen_lit
check "the pictures come from /usr/share/lumivane" grep -q 'openat(.*"/usr/share/lumivane/bg\.bmp", [^)]*) = [0-9]' "$work/openat.log"
check "the sounds come from /usr/share/lumivane" grep -q 'openat(.*"/usr/share/lumivane/shoot01\.wav", [^)]*) = [0-9]' "$work/openat.log"
check "the first run wrote its settings to \$XDG_CONFIG_HOME/lumivane/lumivane.ini" \
  wait_for 10 test -s "$work/home/config/lumivane/lumivane.ini"
# The key goes to the focused window: focus the show's (strace stands between us and its pid).
find_window() { window=$(xdotool search --onlyvisible --name '^Lumivane$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
window=""
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
if wait_for 10 find_window; then
  xdotool windowfocus "$window" 2>/dev/null
  xdotool mousemove --window "$window" 100 100 2>/dev/null
  wait_for 5 focused
fi
xdotool key space
check "a key press ends it" wait_for 15 ended
stop "$show_pid"
show_pid=""

# The launcher's command opens the settings dialog, and only that.
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" SDL_AUDIODRIVER=dummy \
   exec lumivane /c) >"$work/settings.log" 2>&1 &
settings_pid=$!
track "$settings_pid"
control_box() { xdotool search --onlyvisible --name "^Lumivane Control Box" >/dev/null 2>&1; }
check "\"lumivane /c\" opens \"Lumivane Control Box\"" wait_for 30 control_box
check "\"lumivane /c\" opens no show window" bash -c "! xdotool search --onlyvisible --name '^Lumivane\$' >/dev/null 2>&1"
stop "$settings_pid"

note "--- removing"
dpkg -r lumivane >"$work/remove.log" 2>&1
check "dpkg -r lumivane succeeds" test $? -eq 0
check "the package is no longer installed" bash -c "! dpkg-query -W -f='\${Status}' lumivane 2>/dev/null | grep -q 'install ok installed'"
none_left() { local f; for f in "${files[@]}"; do [ ! -e "$f" ] && [ ! -L "$f" ] || { note "left: $f"; return 1; }; done; }
check "every file of the package is gone" none_left
check "the data folder /usr/share/lumivane is gone" test ! -e /usr/share/lumivane
check "the XScreenSaver link is gone" test ! -L /usr/libexec/xscreensaver/lumivane
finish
