#!/usr/bin/env bash
# Checks that every generator writes the same bytes over the realistic region as another
# revision: builds bench/region_outputs.cpp (with the region maker and the stand-in tools of
# this tree) against that revision and against this tree, runs both and compares each
# generator's output files and messages (the time written in each source left aside).
# Usage: bench/compare_region_outputs.sh [base-revision] [divisor] [build-dir]
#   (default: the merge base with main, 8 for an eighth of the region, build)
# VX_OLD_BUILD=<build folder of the base with region_outputs> skips building the base.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
base=${1:-$(git -C "$root" merge-base HEAD main)}
divisor=${2:-8}
build=${3:-$root/build}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx_compare_region_XXXXXX")
trap 'rm -rf "$work"' EXIT

ninja -C "$build" -j4 region_outputs vx_compiler_standin >/dev/null
old_build=${VX_OLD_BUILD:-}
if [ -z "$old_build" ]; then
  mkdir -p "$work/old"
  git -C "$root" archive "$base" | tar -x -C "$work/old"
  mkdir -p "$work/old/tests/support" "$work/old/tests/generation"
  cp "$root/tests/support/realistic_scene.h" "$root/tests/support/realistic_scene.cpp" "$work/old/tests/support/"
  cp "$root/tests/generation/compiler_standin.cpp" "$work/old/tests/generation/"
  cp "$here/region_outputs.cpp" "$here/region_outputs.cmake" "$work/old/bench/"
  grep -q region_outputs.cmake "$work/old/bench/CMakeLists.txt" ||
    echo 'include(${CMAKE_CURRENT_SOURCE_DIR}/region_outputs.cmake)' >>"$work/old/bench/CMakeLists.txt"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$work/old" -B "$work/old-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  ninja -C "$work/old-build" -j4 region_outputs vx_compiler_standin >/dev/null
  old_build=$work/old-build
fi

standin=$build/tests/vx_compiler_standin
TMPDIR="$work" "$old_build/bench/region_outputs" "$work/old-out" "$divisor" "$standin" "$root"
TMPDIR="$work" "$build/bench/region_outputs" "$work/new-out" "$divisor" "$standin" "$root"
# The sources carry the time they were written: that line is left out of the comparison.
find "$work/old-out" "$work/new-out" -type f -exec env LC_ALL=C sed -i -E 's/(Generated on ).*$/\1(time)/' {} +
echo "base $(git -C "$root" rev-parse --short "$base") against the work tree, 1/$divisor of the region:"
bad=0
for g in "$work/new-out"/*; do
  name=$(basename "$g")
  bytes=$(du -sb "$g" | cut -f1)
  if diff -rq "$work/old-out/$name" "$g" >/dev/null; then
    printf '%-14s %11d bytes, identical\n' "$name" "$bytes"
  else
    printf '%-14s DIFFERS\n' "$name"
    diff -rq "$work/old-out/$name" "$g" | head -5 || true
    bad=1
  fi
done
exit $bad
