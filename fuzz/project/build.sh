#!/usr/bin/env bash
# Builds the project-file and reference-file fuzzers with clang, and their seed corpora
# (not part of CI).
# Usage: fuzz/project/build.sh [out-dir]
#   then out-dir/fuzz_project_read -dict=fuzz/project/dict.txt -max_total_time=600 out-dir/corpus_project
#   and  out-dir/fuzz_ref_read -dict=fuzz/project/dict.txt -max_total_time=600 out-dir/corpus_ref
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build-files/fuzz}
mkdir -p "$out/obj" "$out/corpus_project" "$out/corpus_ref"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -DVX_SOURCE_DIR="\"$root\"" -I "$root")
san=(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
# Everything plain that the two readers and their writers reach.
sources=("$root"/core/{project_read,project_write,ref_file,file_format,numbers,text_records,state,messages,settings,utils}.cpp
         "$root"/platform/{files,profile,registry,process,run_folder,text_file}.cpp "$root"/platform/ui/ui.cpp)

objs=()
for src in "${sources[@]}"; do
  obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  clang++ "${flags[@]}" "${san[@]}" -fsanitize=fuzzer-no-link -c "$src" -o "$obj"
  objs+=("$obj")
done
for target in fuzz_project_read fuzz_ref_read; do
  clang++ "${flags[@]}" "${san[@]}" -fsanitize=fuzzer "$here/$target.cpp" "${objs[@]}" -o "$out/$target"
done
clang++ "${flags[@]}" "${san[@]}" "$here/make_seeds.cpp" "${objs[@]}" -o "$out/make_seeds"
"$out/make_seeds" "$out/corpus_project" "$out/corpus_ref"
echo "built $out/fuzz_project_read and $out/fuzz_ref_read"
