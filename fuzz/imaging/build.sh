#!/usr/bin/env bash
# Builds the imaging fuzzers with clang, libFuzzer, AddressSanitizer and UBSan, plus small
# seed corpora. Not part of CI or of the main build.
# Usage: fuzz/imaging/build.sh [out-dir]
#   then e.g. out-dir/fuzz_texture -max_total_time=600 -rss_limit_mb=4096 out-dir/corpus_texture
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-imaging/fuzz}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
# The library and what it links, instrumented for coverage, in a build tree of its own.
cmake -S "$root" -B "$out/lib" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_GUI=OFF -DVX_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $san" >/dev/null
cmake --build "$out/lib" --target vx_imaging >/dev/null
libs=("$out/lib/imaging/libvx_imaging.a" "$out/lib/core/libvx_core.a" "$out/lib/platform/libvx_platform.a"
      "$out/lib/platform/ui/libvx_ui.a")
for t in texture r8 dxt map_headers; do
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $san -I "$root" "$here/fuzz_$t.cpp" "${libs[@]}" \
    "${libs[@]}" -o "$out/fuzz_$t"
  mkdir -p "$out/corpus_$t"
done
python3 "$here/make_seeds.py" "$out"
echo "built in $out: fuzz_texture fuzz_r8 fuzz_dxt fuzz_map_headers"
