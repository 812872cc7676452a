#!/usr/bin/env bash
# Draws the map picture at many zooms and scroll positions with the base revision and with
# this tree, and compares them pixel by pixel (bench/redraw_pictures.cpp says how).
# Usage: bench/compare_redraw.sh [base-revision] [build-dir]   (default: main, build)
# The base revision is exported into a temporary folder and only redraw_pictures is built
# there; VX_OLD_BUILD=<build folder of the base with redraw_pictures> skips that.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
base=${1:-main}
build=${2:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx_compare_redraw_XXXXXX")
trap 'rm -rf "$work"' EXIT

ninja -C "$build" -j4 redraw_pictures >/dev/null
old_build=${VX_OLD_BUILD:-}
if [ -z "$old_build" ]; then
  mkdir -p "$work/old"
  git -C "$root" archive "$base" | tar -x -C "$work/old"
  cp "$here/redraw_pictures.cpp" "$here/redraw_pictures.cmake" "$work/old/bench/"
  grep -q redraw_pictures.cmake "$work/old/bench/CMakeLists.txt" ||
    echo 'include(${CMAKE_CURRENT_SOURCE_DIR}/redraw_pictures.cmake)' >>"$work/old/bench/CMakeLists.txt"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$work/old" -B "$work/old-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  ninja -C "$work/old-build" -j4 redraw_pictures >/dev/null
  old_build=$work/old-build
fi

QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$old_build/bench/redraw_pictures" write "$work/old-pictures"
QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$build/bench/redraw_pictures" write "$work/new-pictures"
echo "base $(git -C "$root" rev-parse --short "$base") against the work tree:"
"$build/bench/redraw_pictures" compare "$work/old-pictures" "$work/new-pictures"
