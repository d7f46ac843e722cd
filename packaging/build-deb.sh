#!/usr/bin/env bash
# Builds the Debian package lumivane_<version>_amd64.deb and the pictures of the show.
#
# Usage: packaging/build-deb.sh [--build DIR] [--out DIR] [--no-pictures]
# Defaults: build/deb (a release tree configured for the prefix /usr), build/dist.
# Prints the path of the package on success.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/deb"
out="$repo/build/dist"
pictures=1
jobs="${LUMIVANE_JOBS:-2}"

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-pictures) pictures=0; shift ;;
    *) echo "usage: $0 [--build DIR] [--out DIR] [--no-pictures]" >&2; exit 2 ;;
  esac
done
command -v dpkg-shlibdeps >/dev/null || { echo "build-deb.sh: dpkg-shlibdeps not found (Debian package dpkg-dev)" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
# The program keeps the data folder it was configured with, so the tree is configured for /usr.
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLUMIVANE_TESTS=OFF -DLUMIVANE_BENCH=OFF -DLUMIVANE_DIST_DIR="$out" \
  -DLUMIVANE_ASSETS_DIR="$build/asset-files" >&2
# Everything the tree installs (the programs, the generated assets), then the pictures.
cmake --build "$build" -j "$jobs" >&2
[ "$pictures" = 1 ] && cmake --build "$build" -j "$jobs" --target lumivane_pictures >&2

version=$(sed -n 's/^CPACK_PACKAGE_VERSION:.*=//p; s/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" | head -n 1)
deb="$out/lumivane_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB >&2)
[ -f "$deb" ] || { echo "build-deb.sh: cpack wrote no $deb" >&2; exit 1; }
echo "$deb"
