#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (the sanitizer build of CMake), with its
# seed corpus, for fuzzing longer than CI does.
# Usage: fuzz/build.sh [out-dir]
#   then e.g. out-dir/fuzz/fuzz_project_read -dict=fuzz/project/dict.txt -max_total_time=600 out-dir/fuzz/corpus/project
#   (corpora: project, ref, corpus_texture, corpus_r8, corpus_dxt, corpus_map_headers, viewer)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}
CXX=clang++ CC=clang cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVX_SANITIZE=ON -DVX_GUI=OFF -DVX_BENCH=OFF >/dev/null
targets=(fuzz_project_read fuzz_ref_read fuzz_texture fuzz_r8 fuzz_dxt fuzz_map_headers fuzz_image_analyse fuzz_project_seeds)
cmake --build "$out" --target "${targets[@]}"
(cd "$out" && ctest -L fuzz -R '_make$' --output-on-failure >/dev/null)
echo "built in $out/fuzz, corpora in $out/fuzz/corpus"
