#!/usr/bin/env python3
"""The table of bench/layers_paired.sh: per row the fastest repetition of each build in each
round (over all its runs), the ratio new/old per round and the geometric mean of the rounds.
Usage: layers_paired_table.py OUT ROUNDS BOUND"""
import csv
import glob
import math
import os
import sys


def fastest(path):
    """Row name -> its fastest repetition's real time, in ms (the aggregates left out)."""
    best = {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    with open(path, newline="") as f:
        lines = [l for l in f if l.startswith("name,") or l.startswith('"')]
    for row in csv.DictReader(lines):
        name = row["name"]
        if row.get("error_occurred") == "true":
            continue
        if name.endswith(("_mean", "_median", "_stddev", "_cv")):
            continue
        t = float(row["real_time"]) * scale[row["time_unit"]]
        best[name] = min(t, best.get(name, math.inf))
    return best


def main():
    out, rounds, bound = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    times = {}  # (round, side) -> row -> ms
    order = []
    for r in range(1, rounds + 1):
        for side in ("new", "old"):
            merged = {}
            # Every run of the round: the fastest of all.
            for path in sorted(glob.glob(os.path.join(out, f"r{r}-{side}-*.csv"))):
                for name, t in fastest(path).items():
                    merged[name] = min(t, merged.get(name, math.inf))
            times[(r, side)] = merged
            for name in merged:
                if name not in order:
                    order.append(name)
    width = max((len(n) for n in order), default=10)
    head = f"{'row':<{width}}  {'new ms':>9} {'old ms':>9}  " + " ".join(f"{'r' + str(r):>5}" for r in range(1, rounds + 1))
    print(head + "   mean")
    over = []
    for name in order:
        ratios, news, olds = [], [], []
        for r in range(1, rounds + 1):
            n, o = times[(r, "new")].get(name), times[(r, "old")].get(name)
            if n is None or o is None or o <= 0:
                ratios.append(None)
                continue
            ratios.append(n / o)
            news.append(n)
            olds.append(o)
        got = [x for x in ratios if x is not None]
        mean = math.exp(sum(math.log(x) for x in got) / len(got)) if got else float("nan")
        cells = " ".join(f"{x:5.2f}" if x is not None else "    -" for x in ratios)
        flag = "  <-- over" if got and mean > bound else ""
        print(f"{name:<{width}}  {min(news, default=float('nan')):9.3f} {min(olds, default=float('nan')):9.3f}  {cells}  {mean:5.2f}{flag}")
        if flag:
            over.append(name)
    print(f"{len(over)} of {len(order)} rows above {bound:.2f} (geometric mean of {rounds} rounds)")


if __name__ == "__main__":
    main()
