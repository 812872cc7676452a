#!/usr/bin/env bash
# Draws the map layers in every mode at many zooms and scroll positions with the base
# revision and with this tree, and compares them pixel by pixel (bench/layer_pictures.cpp
# says what is drawn).
# Usage: bench/compare_layers.sh [base-revision] [build-dir]   (default: main, build)
# The base revision is exported into a temporary folder and only layer_pictures is built
# there; VX_OLD_BUILD=<build folder of the base with layer_pictures> skips that.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
base=${1:-main}
build=${2:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx_compare_layers_XXXXXX")
trap 'rm -rf "$work"' EXIT

ninja -C "$build" -j4 layer_pictures vx_demo >/dev/null
old_build=${VX_OLD_BUILD:-}
if [ -z "$old_build" ]; then
  mkdir -p "$work/old"
  git -C "$root" archive "$base" | tar -x -C "$work/old"
  cp "$here/layer_pictures.cpp" "$here/layer_pictures.cmake" "$work/old/bench/"
  # The realistic region the pictures draw, for a base that lacks it.
  mkdir -p "$work/old/tests/support"
  cp -n "$root/tests/support/realistic_scene.h" "$root/tests/support/realistic_scene.cpp" "$work/old/tests/support/"
  grep -q layer_pictures.cmake "$work/old/bench/CMakeLists.txt" ||
    echo 'include(${CMAKE_CURRENT_SOURCE_DIR}/layer_pictures.cmake)' >>"$work/old/bench/CMakeLists.txt"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$work/old" -B "$work/old-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  ninja -C "$work/old-build" -j4 layer_pictures >/dev/null
  old_build=$work/old-build
fi

demo=$build/examples/demo
QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$old_build/bench/layer_pictures" write "$work/old-pictures" "$demo"
QT_QPA_PLATFORM=offscreen TMPDIR="$work" "$build/bench/layer_pictures" write "$work/new-pictures" "$demo"
echo "base $(git -C "$root" rev-parse --short "$base") against the work tree:"
"$build/bench/layer_pictures" compare "$work/old-pictures" "$work/new-pictures"
