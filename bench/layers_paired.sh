#!/usr/bin/env bash
# bench_layers of two builds side by side, row by row, for deciding a 10 % bound.
# Usage: bench/layers_paired.sh OUT NEW-BUILD OLD-BUILD [ROUNDS] [FILTER]
#   OUT        a folder for the raw results (one CSV per run) and the table;
#   NEW-BUILD  OLD-BUILD  build folders holding bench/bench_layers (built the same way);
#   ROUNDS     default 3;  FILTER  a --benchmark_filter regex (default: every row).
# Run it as a whole under the benchmark lock, on the quiet cores, e.g.
#   flock /work/bench.lock taskset -c 6,7 bench/layers_paired.sh OUT build ../base/build
# What keeps the two builds' figures comparable:
#   - each binary runs from its own copy in /dev/shm (no disk, no page-cache state), with
#     address-space randomisation off (setarch -R), so that a run's layout is the same in
#     every round;
#   - the rows go in groups (a family and a mode); in each group the two builds run one
#     after the other, VX_RUNS processes each (default 2), the order swapped from run to run,
#     group to group and round to round, so that a slow spell of the host falls on both;
#   - each row has a warm-up and VX_REPS repetitions (default 5) of VX_MIN_TIME seconds
#     (default 0.1); a row's figure in a round is its fastest repetition in any of the runs
#     (the host only ever adds). Two processes of one binary may differ by a third on a row
#     (where their large buffers land), so one process per round does not decide 10 %;
#   - the builds run on the first core given, the others left idle: the second core of a VM
#     may be slower (here core 7 ran the same binary about 10 % slower than core 6);
#   - VX_PAIRED=1 runs both builds at once, one per core, swapping cores each run (half
#     the time, but each then shares the cache and memory with the other, and a slower core
#     weighs on the build it holds when the runs are odd in number).
# Prints per row the ratio new/old of each round and their geometric mean, and the rows above
# VX_BOUND (default 1.10) in the mean.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?OUT folder}
new_build=${2:?NEW build}
old_build=${3:?OLD build}
rounds=${4:-3}
filter=${5:-.}
reps=${VX_REPS:-5}
min_time=${VX_MIN_TIME:-0.1}
warmup=${VX_WARMUP:-0.2}
paired=${VX_PAIRED:-0}
runs=${VX_RUNS:-2}
bound=${VX_BOUND:-1.10}
read -r -a cores <<<"${VX_CORES:-$(taskset -pc $$ | sed 's/.*: //' | tr ',' ' ')}"
[ "${#cores[@]}" -ge 1 ] || { echo "no core to run on" >&2; exit 1; }
core_a=${cores[0]}
core_b=${cores[1]:-${cores[0]}}

mkdir -p "$out"
shm=$(mktemp -d /dev/shm/vx_layers_paired_XXXXXX)
trap 'rm -rf "$shm"' EXIT
for side in new old; do
  b=$new_build
  [ "$side" = old ] && b=$old_build
  [ -x "$b/bench/bench_layers" ] || { echo "no $b/bench/bench_layers" >&2; exit 1; }
  mkdir -p "$shm/$side/tmp"
  cp "$b/bench/bench_layers" "$shm/$side/bench_layers"
done
{
  echo "new: $(cd "$new_build" && pwd)  old: $(cd "$old_build" && pwd)"
  echo "rounds $rounds, runs $runs, reps $reps x ${min_time}s, warm-up ${warmup}s, paired $paired, cores ${cores[*]}"
  echo "filter: $filter"
} >"$out/setup.txt"

# The groups: each family, and for the redraw families each mode apart.
mapfile -t rows < <("$shm/new/bench_layers" --benchmark_list_tests --benchmark_filter="$filter")
mapfile -t groups < <(printf '%s\n' "${rows[@]}" | sed -E 's#^(BM_[A-Za-z_]+)(/mode:([0-9]+))?.*#\1\2#' | awk '!seen[$0]++')

# One run of one build on one core: the group's rows that the filter takes, into a CSV.
run_one() {
  local side=$1 core=$2 group=$3 csv=$4
  local regex
  regex="^($(printf '%s\n' "${rows[@]}" | grep -E "^${group}(/|\$)" | paste -sd'|'))\$"
  setarch -R taskset -c "$core" env QT_QPA_PLATFORM=offscreen TMPDIR="$shm/$side/tmp" \
    "$shm/$side/bench_layers" --benchmark_filter="$regex" --benchmark_repetitions="$reps" \
    --benchmark_min_time="$min_time" --benchmark_min_warmup_time="$warmup" \
    --benchmark_format=csv >"$csv" 2>"$csv.err" || { echo "run failed: $side $group (see $csv.err)" >&2; return 1; }
}

for ((r = 1; r <= rounds; ++r)); do
  g_no=0
  for group in "${groups[@]}"; do
    g_no=$((g_no + 1))
    name=$(echo "$group" | tr '/:' '__')
    for ((j = 1; j <= runs; ++j)); do
      if [ "$paired" = 1 ]; then
        if (((r + j) % 2)); then c_new=$core_a c_old=$core_b; else c_new=$core_b c_old=$core_a; fi
        run_one new "$c_new" "$group" "$out/r$r-new-$name-$j.csv" &
        p1=$!
        run_one old "$c_old" "$group" "$out/r$r-old-$name-$j.csv" &
        p2=$!
        wait "$p1"
        wait "$p2"
      else
        order=(new old)
        (((r + g_no + j) % 2)) && order=(old new)
        for side in "${order[@]}"; do run_one "$side" "$core_a" "$group" "$out/r$r-$side-$name-$j.csv"; done
      fi
    done
  done
  echo "round $r of $rounds done" >&2
done

python3 "$here/layers_paired_table.py" "$out" "$rounds" "$bound" | tee "$out/table.txt"
