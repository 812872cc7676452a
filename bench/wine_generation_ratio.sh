#!/bin/sh
# The time of a whole generation under real wine (the wine test's project, 14 tool runs) with
# the user's wineserver running and with none, alternating, in rounds (3 by default), on the
# benchmark cores and under the shared lock. Prints each round's times and ratio.
# Usage: bench/wine_generation_ratio.sh [build folder] [rounds]
set -eu
build=${1:-build}
rounds=${2:-3}
VX_WINE_ROUNDS=$rounds flock /work/bench.lock taskset -c 6,7 "$build/tests/wine_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='Wine_Generation.DISABLED_TimeWithAServerRunningAndWithNone' |
  grep -E '^\[ round |^\[  (FAILED|PASSED) |Failure'
