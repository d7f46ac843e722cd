#!/usr/bin/env bash
# Builds the Windows setup program lumivane-setup-<version>.exe with makensis from the two
# screen-saver builds and the generated pictures and sounds.
#
# Usage: packaging/build-installer.sh [--win32 DIR] [--win64 DIR] [--assets DIR] [--out DIR]
#                                     [--version X.Y.Z]
# Defaults: build/win32, build/win64, build/assets, build/dist; the version is the project's.
# Prints the path of the setup program on success.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
win32="$repo/build/win32"
win64="$repo/build/win64"
assets="$repo/build/assets"
out="$repo/build/dist"
version=""

usage() {
  sed -n '5,8p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --win32) win32=$2; shift 2 ;;
    --win64) win64=$2; shift 2 ;;
    --assets) assets=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "build-installer.sh: unknown argument '$1'" >&2; usage ;;
  esac
done

die() { echo "build-installer.sh: $*" >&2; exit 1; }
# makensis reads the script from its own folder: every path handed to it must be absolute.
for d in win32 win64 assets; do
  [ -d "${!d}" ] || die "no such folder: ${!d} (--$d)"
  printf -v "$d" '%s' "$(cd "${!d}" && pwd)"
done

if [ -z "$version" ]; then
  version=$(sed -n 's/^project(Lumivane VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt" | head -n 1)
fi
[[ "$version" =~ ^[0-9]+(\.[0-9]+){1,3}$ ]] || die "version '$version' is not of the form X.Y.Z"
# The version resource wants exactly four numbers.
vi_version=$version
while [[ $(tr -cd . <<<"$vi_version" | wc -c) -lt 3 ]]; do vi_version="$vi_version.0"; done

command -v makensis >/dev/null || die "makensis not found (Debian package nsis)"

# PE machine field: 014c for i686, 8664 for x86_64. A mixed-up pair would put a 32-bit saver into
# the 64-bit system folder, where the Screen Saver settings would list it but it could not start
# the way the user expects.
pe_machine() {
  local pe
  pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' '
}
check_saver() {  # file, expected machine, description
  [ -f "$1" ] || die "$3 build not found: $1"
  [ "$(head -c 2 "$1")" = "MZ" ] || die "$1 is not a Windows program"
  [ "$(pe_machine "$1")" = "$2" ] || die "$1 is not a $3 program (machine $(pe_machine "$1"))"
}
check_saver "$win32/lumivane.scr" 014c "32-bit (i686)"
check_saver "$win64/lumivane.scr" 8664 "64-bit (x86_64)"
[ -f "$assets/bg.bmp" ] || die "no generated assets in $assets (build the native tree first)"

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d "$out/.installer-stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/x86" "$stage/x64" "$stage/assets"
cp "$win32/lumivane.scr" "$stage/x86/"
cp "$win64/lumivane.scr" "$stage/x64/"

# The asset folder as the show reads it: the pictures and sounds, not the preview picture (it is
# built into the program) nor anything else the generator's folder may hold; and the sharper
# sets for large screens in their subfolders ("2x", "3x").
list_assets() {  # folder
  (cd "$1" && find . -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.wav' \) ! -name preview.bmp -printf '%f\n' |
    LC_ALL=C sort)
}
mapfile -t files < <(list_assets "$assets")
[ "${#files[@]}" -gt 0 ] || die "no pictures or sounds in $assets"
mapfile -t subfolders < <(cd "$assets" && find . -mindepth 1 -maxdepth 1 -type d -name '[0-9]x' -printf '%f\n' |
  LC_ALL=C sort)
# Names go into the script as they are; anything but plain names would need quoting rules.
plain_name() { [[ "$1" =~ ^[A-Za-z0-9._-]+$ ]] || die "asset name '$1' has characters the installer script cannot hold"; }
{
  echo "; Written by build-installer.sh: the asset files to install and to remove."
  echo "!macro LumivaneInstallAssets"
  for f in "${files[@]}"; do
    plain_name "$f"
    cp "$assets/$f" "$stage/assets/$f"
    echo "  File \"$stage/assets/$f\""
  done
  for d in "${subfolders[@]}"; do
    mkdir -p "$stage/assets/$d"
    echo "  SetOutPath \"\${ASSET_DIR}\\$d\""
    while IFS= read -r f; do
      plain_name "$f"
      cp "$assets/$d/$f" "$stage/assets/$d/$f"
      echo "  File \"$stage/assets/$d/$f\""
    done < <(list_assets "$assets/$d")
    echo "  SetOutPath \"\${ASSET_DIR}\""
  done
  echo "!macroend"
  echo "!macro LumivaneDeleteAssets"
  for f in "${files[@]}"; do echo "  Delete \"\${ASSET_DIR}\\$f\""; done
  for d in "${subfolders[@]}"; do
    while IFS= read -r f; do echo "  Delete \"\${ASSET_DIR}\\$d\\$f\""; done < <(list_assets "$assets/$d")
    # Only when empty: a file of the user's keeps its folder.
    echo "  RMDir \"\${ASSET_DIR}\\$d\""
  done
  echo "!macroend"
} >"$stage/assets.nsh"

icon_arg=()
for ico in "$win32/platform/win32/art/lumivane.ico" "$win64/platform/win32/art/lumivane.ico"; do
  if [ -f "$ico" ]; then icon_arg=("-DICON=$ico"); break; fi
done

target="$out/lumivane-setup-$version.exe"
rm -f "$target"
makensis -V2 -WX -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DVIVERSION=$vi_version" "-DSTAGE=$stage" "-DOUTFILE=$target" "${icon_arg[@]}" \
  "$repo/packaging/windows/lumivane.nsi" >&2 || die "makensis failed"
[ -f "$target" ] || die "makensis wrote no $target"
echo "$target"
