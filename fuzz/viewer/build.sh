#!/usr/bin/env bash
# Builds the analysis fuzzer with clang and a small seed corpus (not part of CI).
# Usage: fuzz/viewer/build.sh [out-dir]   then   out-dir/fuzz_image_analyse -max_total_time=600 out-dir/corpus
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-viewer/fuzz}
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/viewer" "$here/fuzz_image_analyse.cpp" \
  "$root/viewer/image_analyse.cpp" "$root/viewer/paths.cpp" "$root/viewer/preview.cpp" \
  -o "$out/fuzz_image_analyse"
python3 "$here/make_seeds.py" "$out/corpus"
echo "built $out/fuzz_image_analyse"
