#!/usr/bin/env bash
# Installs the Windows setup program silently under Wine into fresh prefixes, checks where every
# file and registry value lands, runs the installed screen saver, then uninstalls and checks that
# everything went except the user's own settings and files.
#
# Usage: windows_install.sh <dist-dir> [<assets-dir>]
#   <dist-dir>    holds lumivane-setup-<version>.exe (the newest version is taken)
#   <assets-dir>  the generated pictures and sounds the setup was built from (default build/assets)
# Environment: LUMIVANE_PKG_ARCHES  prefixes to test, default "win64 win32"
#              LUMIVANE_PKG_TEST_DIR  work folder, default <dist-dir>/../pkg-test-windows
# Prints one line per check and "N passed, M failed"; exits non-zero on any failure.
set -u

repo=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 <dist-dir> [<assets-dir>]" >&2
  exit 2
fi
dist=$(realpath "$1")
assets=$(realpath "${2:-$repo/build/assets}")
arches=${LUMIVANE_PKG_ARCHES:-"win64 win32"}
work=${LUMIVANE_PKG_TEST_DIR:-$(dirname "$dist")/pkg-test-windows}

. "$repo/scripts/lib/e2e.sh"
need_tools Xvfb xwd convert xdotool

setup=$(ls "$dist"/lumivane-setup-*.exe 2>/dev/null | sort -V | tail -n 1)
[ -n "$setup" ] || abort "no lumivane-setup-*.exe in $dist"
version=$(basename "$setup" .exe)
version=${version#lumivane-setup-}
[ -f "$assets/bg.bmp" ] || abort "no generated assets in $assets"
# What the setup must have put into the asset folder: the pictures and sounds the show loads, and
# the sharper sets for large screens in their subfolders (2x/bg.bmp).
mapfile -t asset_files < <(cd "$assets" && find . -maxdepth 2 -type f \( -iname '*.bmp' -o -iname '*.wav' \) \
  ! -name preview.bmp \( -path './*' ! -path './*/*' -o -path './[0-9]x/*' \) -printf '%P\n' | LC_ALL=C sort)

e2e_begin "$work"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The installed saver must find its files in the folder the setup chose, not one set for tests.
unset LUMIVANE_ASSETS LUMIVANE_TRACE_HOST
start_x 1024x768x24
saver_pid=""

# PE machine field of a Windows program: 014c (i686) or 8664 (x86_64).
pe_machine() {
  [ -f "$1" ] || { echo none; return; }
  local pe
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' '
}
is_machine() { [ "$(pe_machine "$1")" = "$2" ]; }
# A registry value as text ("" when missing), in the native view of the prefix.
reg_value() {  # key, value name
  $wn reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v n="$2" 'tolower($1) == tolower(n) { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
reg_key_exists() { $wn reg query "$1" </dev/null >/dev/null 2>&1; }
reg_key_missing() { ! reg_key_exists "$1"; }
same_text() { [ "$(tr '[:upper:]' '[:lower:]' <<<"$1")" = "$(tr '[:upper:]' '[:lower:]' <<<"$2")" ]; }
# Without its pictures the show draws nothing at all, so light on the screen means they were found.
screen_lit() { shot "$work/screen.png" && more_than "$(lit_fraction "$work/screen.png")" 0.005; }
running() { [ -n "$saver_pid" ] && pid_alive "$saver_pid"; }
ended() { ! running; }

assets_installed() {
  local f
  for f in "${asset_files[@]}"; do cmp -s "$assets/$f" "$asset_dir/$f" || { note "differs or missing: $f"; return 1; }; done
}
no_asset_left() {
  local f
  for f in "${asset_files[@]}"; do [ ! -e "$asset_dir/$f" ] || return 1; done
}
uninstalled() { [ ! -e "$saver" ] && [ ! -e "$asset_dir/uninstall.exe" ] && no_asset_left; }

uninst_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumivane'
wow_uninst_key='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Lumivane'
desktop_key='HKCU\Control Panel\Desktop'
saver_win='C:\windows\system32\lumivane.scr'

suite() {  # arch
  local arch=$1 machine keep_user_file
  case "$arch" in
    win64) machine=8664; keep_user_file=1 ;;
    win32) machine=014c; keep_user_file=0 ;;
    *) fail "unknown prefix kind $arch"; return ;;
  esac
  note "--- $arch prefix"
  export WINEARCH=$arch WINEPREFIX="$work/$arch/prefix"
  # Programs that Windows itself would start as 64-bit ones (the screen saver, the shell, reg.exe)
  # run through the 64-bit loader: the plain wine loader starts a 32-bit process first, and to that
  # C:\windows\system32 is the 32-bit system folder.
  wn=wine
  if [ "$arch" = win64 ]; then
    wn=$(command -v wine64 || echo /usr/lib/wine/wine64)
    [ -x "$wn" ] || { fail "$arch: no 64-bit Wine loader (wine64)"; return; }
  fi
  mkdir -p "$work/$arch"
  if ! wine_prefix_ready "$WINEPREFIX"; then
    fail "$arch: the Wine prefix could not be made"
    return
  fi
  use_wine_prefix "$WINEPREFIX"
  local c="$WINEPREFIX/drive_c"
  saver="$c/windows/system32/lumivane.scr"
  asset_dir="$c/Ondrevik/Tamberlin/Lumivane"
  local menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumivane"

  note "- silent install"
  timeout 300 wine "$setup" /S >"$work/$arch/setup.log" 2>&1
  check "$arch: the setup program succeeds silently" test $? -eq 0
  check "$arch: lumivane.scr in C:\\windows\\system32 is the $([ $machine = 8664 ] && echo 64 || echo 32)-bit build" \
    is_machine "$saver" "$machine"
  if [ "$arch" = win64 ]; then
    check "$arch: no copy went to the 32-bit system folder (SysWOW64)" test ! -e "$c/windows/syswow64/lumivane.scr"
    check "$arch: the uninstall entry is in the 64-bit registry view only" reg_key_missing "$wow_uninst_key"
  fi
  check "$arch: all ${#asset_files[@]} pictures and sounds in C:\\Ondrevik\\Tamberlin\\Lumivane, unchanged" assets_installed
  check "$arch: only the show's files: no preview picture in the asset folder" test ! -e "$asset_dir/preview.bmp"
  check "$arch: the uninstaller is in the asset folder" test -f "$asset_dir/uninstall.exe"
  check "$arch: Start-menu entry \"Lumivane Settings\"" test -f "$menu/Lumivane Settings.lnk"
  local expect
  while IFS='|' read -r name expect; do
    check "$arch: uninstall entry $name = $expect" same_text "$(reg_value "$uninst_key" "$name")" "$expect"
  done <<EOF
DisplayName|Lumivane
DisplayVersion|$version
Publisher|The Lumivane developers
DisplayIcon|$saver_win,0
UninstallString|"C:\\Ondrevik\\Tamberlin\\Lumivane\\uninstall.exe"
NoModify|0x1
NoRepair|0x1
EOF
  check "$arch: a silent install without /SETCURRENT leaves the current screen saver alone" \
    test -z "$(reg_value "$desktop_key" SCRNSAVE.EXE)"
  check "$arch: the setup wrote no settings of the program" reg_key_missing 'HKCU\Software\Lumivane'

  note "- the installed screen saver"
  LUMIVANE_TRACE_HOST="$work/$arch/show-trace.txt" $wn "$saver_win" /s >"$work/$arch/show.log" 2>&1 &
  saver_pid=$!
  track "$saver_pid"
  check "$arch: the installed lumivane.scr /s shows its pictures (screen not black)" wait_for 90 screen_lit
  cp "$work/screen.png" "$work/$arch/show.png" 2>/dev/null
  check "$arch: the show has seeded its settings (SetReg = 2)" test "$(reg_value 'HKCU\Software\Lumivane\System' SetReg)" = 2
  xdotool key space
  check "$arch: a key press ends the show" wait_for 20 ended
  stop "$saver_pid"
  saver_pid=""

  # The Start-menu entry must reach the settings, not start the show.
  local trace="$work/$arch/settings-trace.txt"
  # start.exe waits on an error box when the link's target is missing: never wait on it for long.
  LUMIVANE_TRACE_HOST="$trace" timeout 60 $wn start /unix "$menu/Lumivane Settings.lnk" >"$work/$arch/settings.log" 2>&1
  control_box() { xdotool search --onlyvisible --name "^Lumivane Control Box" >/dev/null 2>&1; }
  check "$arch: the Start-menu entry opens \"Lumivane Control Box\"" wait_for 60 control_box
  check "$arch: the Start-menu entry does not start the show" bash -c "! grep -qx 'load begin' '$trace'"
  # Closed the way a user would, with Escape; the program is not ours to end by name.
  local box
  box=$(xdotool search --onlyvisible --name "^Lumivane Control Box" 2>/dev/null | head -n 1)
  if [ -n "$box" ]; then
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key Escape
    box_gone() { ! control_box; }
    check "$arch: Escape closes the control box" wait_for 20 box_gone
  fi

  note "- installing again with /SETCURRENT"
  timeout 300 wine "$setup" /S /SETCURRENT >"$work/$arch/setup2.log" 2>&1
  check "$arch: installing over an installed copy succeeds" test $? -eq 0
  check "$arch: /SETCURRENT makes it the screen saver (SCRNSAVE.EXE)" \
    same_text "$(reg_value "$desktop_key" SCRNSAVE.EXE)" "$saver_win"
  check "$arch: /SETCURRENT turns the screen saver on (ScreenSaveActive = 1)" \
    test "$(reg_value "$desktop_key" ScreenSaveActive)" = 1
  check "$arch: the files are still complete after the second install" assets_installed

  note "- silent uninstall"
  $wn reg add 'HKCU\Software\Lumivane\Startup' /v Message /d "kept by the uninstaller" /f >/dev/null 2>&1
  [ "$keep_user_file" = 1 ] && echo "user logo" >"$asset_dir/My Logo.bmp"
  local uninstaller
  uninstaller=$(reg_value "$uninst_key" UninstallString | tr -d '"')
  # The uninstaller copies itself to a temporary folder and returns at once: wait for the files.
  timeout 120 wine "$uninstaller" /S >"$work/$arch/uninstall.log" 2>&1
  check "$arch: the uninstaller removes the saver, the assets and itself" wait_for 60 uninstalled
  check "$arch: the emptied folders of the sharper sets (2x, 3x) are removed" \
    bash -c '! ls -d "$1"/[0-9]x >/dev/null 2>&1' _ "$asset_dir"
  wait_for 20 reg_key_missing "$uninst_key"
  check "$arch: the uninstall entry is gone" reg_key_missing "$uninst_key"
  check "$arch: the Start-menu entry and its folder are gone" test ! -e "$menu"
  check "$arch: the screen-saver choice no longer names the removed file" \
    test -z "$(reg_value "$desktop_key" SCRNSAVE.EXE)"
  check "$arch: the user's settings stay (Startup\\Message)" \
    test "$(reg_value 'HKCU\Software\Lumivane\Startup' Message)" = "kept by the uninstaller"
  check "$arch: the user's settings stay (System\\SetReg)" test "$(reg_value 'HKCU\Software\Lumivane\System' SetReg)" = 2
  if [ "$keep_user_file" = 1 ]; then
    check "$arch: a file of the user's in the asset folder stays, and so does the folder" \
      test -f "$asset_dir/My Logo.bmp"
  else
    check "$arch: the emptied C:\\Ondrevik folders are removed" test ! -e "$c/Ondrevik"
  fi
  end_wine_prefix
}

for arch in $arches; do suite "$arch"; done
unset WINEPREFIX
finish
