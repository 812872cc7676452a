#!/usr/bin/env bash
# The open of the whole region against the disk work it cannot do without:
#   floor    bench/region_floor: the map's pixels read, every tile file its cut makes (200
#            files, 1.6 GB) written fresh on two threads, and the project read beside them;
#   open     the program from its start to the first frame that shows the region (Qt's
#            offscreen platform, VEXMORIA_QUIT_AFTER_FIRST_FRAME), its Temp/ emptied first;
#   re-open  the same again, Temp/ left as the open left it;
#   peak     the larger maximum resident size of the two (/usr/bin/time).
# Every step comes after the same idle pause, what the step before wrote being removed before
# it: a VM may hand the memory freed by its guest back to its host after a few seconds, and
# memory just freed and memory taken back cost very differently (the same copy of the map took
# 0.5 s on the one and 10 s on the other). The pause puts every step in the same state.
# Each round times floor, open and re-open for each program in turn; a program's open and
# re-open are held to the floor timed just before them: open <= 1.0x floor and re-open <= 0.5x
# floor in every round, peak <= 600 MB.
# Usage: bench/region_open.sh [build-dir] [program...]
#   build-dir  where bench/region_files and bench/region_floor are (default: build); the
#              region is written once;
#   program    the vexmoria to measure (default: build-dir/bin/vexmoria), with its Resource/
#              and Fs5.pal beside it; several (this build's, then another build's) alternate.
# VX_RUNS rounds (default 3); VX_PAUSE seconds of idle pause before each step (default 8);
# VX_REGION_DIR keeps the region's files between runs (default ${TMPDIR:-/tmp}/vx_region_files).
# VX_COLD=1: a cold disk. Before each step the written data is synced and the page cache dropped
# (/proc/sys/vm/drop_caches, as root): the map, the project, the tiles, the program and its
# libraries all come from the disk. Where the cache cannot be dropped, the files of the step
# (map, project, programs) are evicted one by one (posix_fadvise DONTNEED after a sync; the
# libraries stay cached), and the script says so. Either way it checks with fincore that the
# map and the project left the cache.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(($# > 0 ? 1 : 0))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/bin/vexmoria")
runs=${VX_RUNS:-3}
pause=${VX_PAUSE:-8}
region=${VX_REGION_DIR:-${TMPDIR:-/tmp}/vx_region_files}
for tool in region_files region_floor; do
  [ -x "$build/bench/$tool" ] || ninja -C "$build" -j3 "$tool" >/dev/null
done
for p in "${programs[@]}"; do [ -x "$p" ] || { echo "no program $p"; exit 1; }; done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)"; exit 1; }
"$build/bench/region_files" "$region"
map=$region/Region_Map.bmp project=$region/Region.LWM

work=$(mktemp -d "${TMPDIR:-/tmp}/vx_region_open_XXXXXX")
trap 'rm -rf "$work"' EXIT
# For each program a program folder of its own (settings that skip the first-run dialog), a
# runtime folder for the single-instance lock and an empty Wine prefix, as bench_startup has.
apps=()
for k in "${!programs[@]}"; do
  p=${programs[$k]} bin=$(dirname "${programs[$k]}") dir=$work/app$k
  mkdir -p "$dir" "$work/run$k" "$work/wine$k"
  chmod 700 "$work/run$k"
  cp -r "$bin/Resource" "$dir/Resource"
  cp "$bin/Fs5.pal" "$p" "$dir/"
  printf '[Vexmoria]\r\nFl1Fois=1\r\nLanguage=FR\r\n' >"$dir/Resource/Vexmoria.Ini"
  apps+=("$dir/$(basename "$p")")
  echo "program $((k + 1)): $p"
done

now() { date +%s.%N; }
cold=${VX_COLD:-0}
# The page cache emptied of what the next step reads.
evict() {
  [ "$cold" = 1 ] || return 0
  sync
  if [ -z "${evict_how:-}" ]; then
    if { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then evict_how=drop; else evict_how=fadvise; fi
    echo "cold disk: $([ $evict_how = drop ] && echo "page cache dropped (drop_caches)" ||
      echo "drop_caches refused: each step's files evicted with posix_fadvise(DONTNEED)") before each step"
  fi
  if [ "$evict_how" = drop ]; then
    echo 3 >/proc/sys/vm/drop_caches
  else
    find "$map" "$project" "$build/bench/region_floor" "$work" -type f -print0 | python3 -c '
import os, sys
for f in sys.stdin.buffer.read().split(b"\0"):
    if f:
        fd = os.open(f, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)'
  fi
  if command -v fincore >/dev/null; then
    local res
    res=$(fincore -b -n -o RES "$map" "$project" | awk '{s += $1} END {print s + 0}')
    [ "$res" -lt $((64 << 20)) ] || echo "warning: $((res >> 20)) MiB of the map and project still cached"
  fi
}
# Before each step: the cache as the mode wants it, then the idle pause.
settle() {
  evict
  sleep "$pause"
}
# open_once K: wall seconds and peak KiB of one start-to-first-frame run of program K.
open_once() {
  local t0 t1
  t0=$(now)
  env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run$1" WINEPREFIX="$work/wine$1" \
    VEXMORIA_QUIT_AFTER_FIRST_FRAME=1 timeout 300 /usr/bin/time -f '%M' -o "$work/rss" \
    "${apps[$1]}" "$project" >/dev/null 2>"$work/err" || { echo "the program failed:"; cat "$work/err"; exit 1; }
  t1=$(now)
  echo "$(python3 -c "print($t1 - $t0)") $(tail -1 "$work/rss")"
}
# floor_once: wall seconds of the floor; its files removed after.
floor_once() {
  local t0 t1
  t0=$(now)
  "$build/bench/region_floor" "$map" "$project" "$work/floor" || { echo "the floor failed" >&2; exit 1; }
  t1=$(now)
  rm -rf "$work/floor"
  python3 -c "print($t1 - $t0)"
}

[ "$cold" = 1 ] || cat "$map" "$project" >/dev/null  # warm: every step starts from a warm page cache
results=$work/results
: >"$results"
for ((i = 1; i <= runs; i++)); do
  for k in "${!apps[@]}"; do
    rm -rf "$work/app$k/Temp"
    settle
    floor=$(floor_once)
    settle
    read -r open open_kib < <(open_once "$k")
    settle
    read -r reopen reopen_kib < <(open_once "$k")
    rm -rf "$work/app$k/Temp"
    peak=$(((open_kib > reopen_kib ? open_kib : reopen_kib) / 1024))
    echo "$k $floor $open $reopen $peak" >>"$results"
    printf 'round %d, program %d: floor %.2f s, open %.2f s = %.2fx (%d MiB), re-open %.2f s = %.2fx (%d MiB)\n' \
      "$i" "$((k + 1))" "$floor" "$open" "$(python3 -c "print($open / $floor)")" "$((open_kib / 1024))" \
      "$reopen" "$(python3 -c "print($reopen / $floor)")" "$((reopen_kib / 1024))"
  done
done
python3 - "$results" "$pause" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
ok = lambda c: "holds" if c else "FAILS"
for k in sorted({r[0] for r in rows}, key=int):
    f, o, r, p = ([float(x[i]) for x in rows if x[0] == k] for i in range(1, 5))
    mf, mo, mr, mp = statistics.median(f), statistics.median(o), statistics.median(r), max(p)
    wo = max(x / y for x, y in zip(o, f))
    wr = max(x / y for x, y in zip(r, f))
    print(f"program {int(k) + 1}, median of {len(f)} rounds, each step after {sys.argv[2]} s idle:")
    print(f"  floor   {mf:.2f} s (map read, its tile files written on two threads, project read)")
    print(f"  open    {mo:.2f} s: median {mo / mf:.2f}x, worst round {wo:.2f}x  (at most 1.0x in every round: {ok(wo <= 1.0)})")
    print(f"  re-open {mr:.2f} s: median {mr / mf:.2f}x, worst round {wr:.2f}x  (at most 0.5x in every round: {ok(wr <= 0.5)})")
    print(f"  peak    {mp * 1.048576:.0f} MB  (at most 600 MB: {ok(mp * 1.048576 <= 600)})")
PY
