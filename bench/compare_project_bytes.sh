#!/usr/bin/env bash
# Checks that the project and reference writers give the same bytes as those of another
# revision: builds bench/project_bytes.cpp against this tree and against the other one (a
# temporary git worktree) and compares what both write for the benchmark's large project,
# a project of numbers of every kind, the example project read and saved again, an
# accented project in Windows-1252 and a reference file.
# Usage: bench/compare_project_bytes.sh [revision]   (default: the merge base with main)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rev=${1:-$(git -C "$root" merge-base HEAD main)}
work=$(mktemp -d "${TMPDIR:-/tmp}/vx_bytes_XXXXXX")
cleanup() {
  git -C "$root" worktree remove --force "$work/before" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
git -C "$root" worktree add --detach --quiet "$work/before" "$rev"

# What the two readers and writers reach, from each tree; the tool and the benchmark's
# project generator from this one.
build() {  # build TREE OUT
  local tree=$1 out=$2 sources=()
  for s in core/{project_read,project_write,project_paths,ref_file,file_format,numbers,text_records,state,messages,settings,utils}.cpp \
           platform/{files,job_runner,profile,registry,process,run_folder,text_file,tool_paths}.cpp platform/ui/ui.cpp; do
    sources+=("$tree/$s")
  done
  mkdir -p "$out/include/bench"
  cp "$here/large_project.h" "$out/include/bench/"
  g++ -std=c++20 -O1 -I "$tree" -I "$out/include" "$here/project_bytes.cpp" "${sources[@]}" -o "$out/project_bytes"
}
mkdir -p "$work/out_before" "$work/out_after"
build "$work/before" "$work/build_before" & before_pid=$!
build "$root" "$work/build_after" & after_pid=$!
wait $before_pid && wait $after_pid
"$work/build_before/project_bytes" "$work/out_before" "$root"
"$work/build_after/project_bytes" "$work/out_after" "$root"

bad=0
for f in "$work/out_after"/*; do
  name=$(basename "$f")
  if cmp -s "$f" "$work/out_before/$name"; then
    printf '%-12s %10d bytes, identical\n' "$name" "$(stat -c %s "$f")"
  else
    printf '%-12s DIFFERS from %s\n' "$name" "$rev"
    cmp "$f" "$work/out_before/$name" | head -1 || true
    bad=1
  fi
done
exit $bad
