#!/bin/sh
# The time of a whole generation under real wine (the wine test's project, 14 tool runs) with
# the user's wineserver running and with none, alternating, in rounds (3 by default). Prints
# each round's times and ratio. Run it on quiet cores, e.g. taskset -c 6,7 under a lock.
# The user's server has its services up (served), or was just started by `wineserver -p` (started).
# Usage: bench/wine_generation_ratio.sh [build folder] [rounds] [served|started]
set -eu
build=${1:-build}
rounds=${2:-3}
VX_WINE_USER_SERVER=${3:-served} VX_WINE_ROUNDS=$rounds "$build/tests/wine_tests" \
  --gtest_also_run_disabled_tests --gtest_filter='Wine_Generation.DISABLED_TimeWithAServerRunningAndWithNone' |
  grep -E '^\[ round |^\[  (FAILED|PASSED) |Failure'
