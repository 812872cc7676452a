#!/usr/bin/env bash
# Cuts the same 8000 x 8000 map with ImageMagick and with our import, checks that the
# tiles hold the same pixels, and prints both times. ImageMagick is used by this script
# only (apt-get install -y imagemagick), never by the program.
# Usage: bench/compare_tiling.sh [build-dir] [24|8 ...]   (default: build-imaging, both depths)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-$root/build-imaging}
shift || true
depths=("$@")
[ ${#depths[@]} -eq 0 ] && depths=(24 8)
bench="$build/bench/bench_imaging"
[ -x "$bench" ] || { echo "build bench_imaging first ($bench)"; exit 1; }
# The real ImageMagick (not a wrapper earlier on the PATH).
im=$(command -v convert-im6.q16 || command -v /usr/bin/convert || command -v convert)
work=$(mktemp -d "${TMPDIR:-/tmp}/vx_compare_XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/Temp" "$work/im"

make_map() {  # make_map BITS PATH: 8000 x 8000, bottom-up, a pattern that differs per pixel
  python3 - "$1" "$2" <<'PY'
import struct, sys
bits, path = int(sys.argv[1]), sys.argv[2]
w = h = 8000
stride = (w * bits + 31) // 32 * 4
table = b"".join(bytes((i, 255 - i, (i * 7) & 255, 0)) for i in range(256)) if bits == 8 else b""
off = 54 + len(table)
with open(path, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", off + stride * h, 0, 0, off))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, stride * h, 2834, 2834, 256 if bits == 8 else 0, 0))
    f.write(table)
    base = bytes((i * 7 + i // 251) & 255 for i in range(stride + 256))
    for y in range(h):
        s = (y * 13) % 256
        f.write(base[s:s + stride])
PY
}

now() { date +%s.%N; }
median() { python3 -c "import statistics,sys; print(round(statistics.median(map(float, sys.argv[1:]))))" "$@"; }
runs=${VX_RUNS:-3}
for bits in "${depths[@]}"; do
  map="$work/map$bits.bmp"
  make_map "$bits" "$map"
  cat "$map" > /dev/null  # both start from a warm page cache
  # Each tool cuts the map $runs times into a fresh folder, ours right after ImageMagick's.
  # On these virtual machines a cut that follows ImageMagick's (192 MB of new dirty tiles,
  # about 1 GB of memory freed) costs several times what the same cut costs a moment later;
  # bench_imaging's medians give the steady figures.
  im_times=() our_times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work/im/"* "$work/app/Temp/"*
    t0=$(now)
    "$im" "$map" -crop 2000x2000 +repage "BMP3:$work/im/tile_%d.bmp"
    t1=$(now)
    im_times+=("$(python3 -c "print(($t1 - $t0) * 1000)")")
    rm -f "$work/app/Temp/"*
    out=$(VX_MAP="$map" VX_APP_DIR="$work/app" "$bench" --benchmark_filter='^Import_Given_Map' \
          --benchmark_format=csv 2>/dev/null | grep '^"Import_Given_Map')
    our_times+=("$(echo "$out" | cut -d, -f3)")
  done
  # ImageMagick numbers its tiles row by row; ours are $$$_<column>_<row>.bmp.
  bad=0
  for k in $(seq 0 15); do
    c=$((k % 4)) r=$((k / 4))
    a=$("$im" "$work/im/tile_$k.bmp" rgb:- | md5sum | cut -d' ' -f1)
    b=$("$im" "$work/app/Temp/\$\$\$_${c}_${r}.bmp" rgb:- | md5sum | cut -d' ' -f1)
    [ "$a" = "$b" ] || { echo "tile $c $r differs"; bad=1; }
  done
  printf '%2s-bit 8000x8000 map, 16 tiles, median of %d: ImageMagick %s ms, Vexmoria %s ms (runs: %s / %s), pixels %s\n' \
    "$bits" "$runs" "$(median "${im_times[@]}")" "$(median "${our_times[@]}")" \
    "$(printf '%.0f ' "${im_times[@]}")" "$(printf '%.0f ' "${our_times[@]}")" \
    "$([ $bad = 0 ] && echo identical || echo DIFFERENT)"
  [ $bad = 0 ] || exit 1
done
