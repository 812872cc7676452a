#!/usr/bin/env bash
# The open of the whole region against the disk work it needs, side by side in one run:
#   floor    dd bs=4M copying the map (1.2 GB read, 1.2 GB written) plus cat of the project;
#   open     the program from its start to the first frame that shows the region (Qt's
#            offscreen platform, VEXMORIA_QUIT_AFTER_FIRST_FRAME), its Temp/ emptied first;
#   re-open  the same again, Temp/ left as the open left it;
#   peak     the larger maximum resident size of the two (/usr/bin/time).
# Prints each round with its ratios and the medians: open <= 1.5x floor and re-open <= 0.5x
# floor in every round, peak <= 600 MB.
# Usage: bench/region_open.sh [build-dir] [program]
#   build-dir  where bench/region_files is (default: build); it writes the region once;
#   program    the vexmoria to measure (default: build-dir/bin/vexmoria), e.g. another
#              build's, with its Resource/ and Fs5.pal beside it.
# VX_RUNS rounds (default 3); VX_REGION_DIR keeps the region's files between runs (default
# ${TMPDIR:-/tmp}/vx_region_files).
# VX_COLD=1: a cold disk. Before each step (floor, open, re-open) the written data is synced
# and the page cache dropped (/proc/sys/vm/drop_caches, as root): the map, the project, the
# tiles, the program and its libraries all come from the disk. Where the cache cannot be
# dropped, the files of the step (map, project, tiles, program) are evicted one by one
# (posix_fadvise DONTNEED after a sync; the libraries stay cached), and the script says so.
# Either way it checks with fincore that the map and the project left the cache.
# Each round also times the same copy again right after the first, on the memory the first
# one freed ("again"), and gives the open against it: memory the system hands out fresh may
# cost far more than memory just given back (on some VMs 1.2 GB take 0.2 s one way and 2 s
# the other), and the open writes its tiles into what the floor's copy gave back. Only the
# floor itself is held to the bounds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program=${2:-$build/bin/vexmoria}
runs=${VX_RUNS:-3}
region=${VX_REGION_DIR:-${TMPDIR:-/tmp}/vx_region_files}
[ -x "$build/bench/region_files" ] || ninja -C "$build" -j4 region_files >/dev/null
[ -x "$program" ] || { echo "no program $program"; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install -y time)"; exit 1; }
"$build/bench/region_files" "$region"
map=$region/Region_Map.bmp project=$region/Region.LWM

work=$(mktemp -d "${TMPDIR:-/tmp}/vx_region_open_XXXXXX")
trap 'rm -rf "$work"' EXIT
# A program folder of its own (settings that skip the first-run dialog), a runtime folder
# for the single-instance lock and an empty Wine prefix, as bench_startup has.
bin=$(dirname "$program")
mkdir -p "$work/app" "$work/run" "$work/wine"
chmod 700 "$work/run"
cp -r "$bin/Resource" "$work/app/Resource"
cp "$bin/Fs5.pal" "$program" "$work/app/"
printf '[Vexmoria]\r\nFl1Fois=1\r\nLanguage=FR\r\n' >"$work/app/Resource/Vexmoria.Ini"
app=$work/app/$(basename "$program")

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
    find "$map" "$project" "$work/app" -type f -print0 | python3 -c '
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
# open_once OUT: wall seconds and peak KiB of one start-to-first-frame run.
open_once() {
  local t0 t1
  t0=$(now)
  env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/run" WINEPREFIX="$work/wine" \
    VEXMORIA_QUIT_AFTER_FIRST_FRAME=1 timeout 300 /usr/bin/time -f '%M' -o "$work/rss" \
    "$app" "$project" >/dev/null 2>"$work/err" || { echo "the program failed:"; cat "$work/err"; exit 1; }
  t1=$(now)
  echo "$(python3 -c "print($t1 - $t0)") $(tail -1 "$work/rss")"
}

# floor_once: wall seconds of the floor's disk work; its copy removed after.
floor_once() {
  local t0 t1
  t0=$(now)
  dd if="$map" of="$work/copy.bmp" bs=4M status=none
  cat "$project" >/dev/null
  t1=$(now)
  rm -f "$work/copy.bmp"
  python3 -c "print($t1 - $t0)"
}

[ "$cold" = 1 ] || cat "$map" "$project" >/dev/null  # warm: every side starts from a warm page cache
floors=() agains=() opens=() reopens=() peaks=()
for ((i = 1; i <= runs; i++)); do
  evict
  floor=$(floor_once)
  [ "$cold" = 1 ] || again=$(floor_once)
  rm -rf "$work/app/Temp"
  evict
  read -r open open_kib < <(open_once)
  evict
  read -r reopen reopen_kib < <(open_once)
  floors+=("$floor") opens+=("$open") reopens+=("$reopen")
  [ "$cold" = 1 ] || agains+=("$again")
  peaks+=("$(( (open_kib > reopen_kib ? open_kib : reopen_kib) / 1024 ))")
  printf 'round %d: floor %.2f s, open %.2f s = %.2fx (%d MiB), re-open %.2f s = %.2fx (%d MiB)\n' \
    "$i" "$floor" "$open" "$(python3 -c "print($open / $floor)")" "$((open_kib / 1024))" \
    "$reopen" "$(python3 -c "print($reopen / $floor)")" "$((reopen_kib / 1024))"
  [ "$cold" = 1 ] || printf '         floor again on the memory it freed %.2f s: open %.2fx, re-open %.2fx\n' \
    "$again" "$(python3 -c "print($open / $again)")" "$(python3 -c "print($reopen / $again)")"
done
python3 - "${floors[*]}" "${opens[*]}" "${reopens[*]}" "${peaks[*]}" "${agains[*]:-}" <<'PY'
import statistics, sys
f, o, r, p, a = ([float(x) for x in s.split()] for s in sys.argv[1:6])
mf, mo, mr, mp = statistics.median(f), statistics.median(o), statistics.median(r), max(p)
ok = lambda c: "holds" if c else "FAILS"
print(f"median of {len(f)}: floor (dd bs=4M + cat) {mf:.2f} s, open {mo:.2f} s, re-open {mr:.2f} s, peak {mp:.0f} MiB")
wo = max(x / y for x, y in zip(o, f))
wr = max(x / y for x, y in zip(r, f))
print(f"open / floor    median {mo / mf:.2f}x, worst round {wo:.2f}x  (at most 1.5x in every round: {ok(wo <= 1.5)})")
print(f"re-open / floor median {mr / mf:.2f}x, worst round {wr:.2f}x  (at most 0.5x in every round: {ok(wr <= 0.5)})")
print(f"peak            {mp * 1.048576:.0f} MB  (at most 600 MB: {ok(mp * 1.048576 <= 600)})")
if a:
    ma = statistics.median(a)
    print(f"floor again on the memory it freed: median {ma:.2f} s; open {mo / ma:.2f}x, re-open {mr / ma:.2f}x of it")
PY
