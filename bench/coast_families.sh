#!/bin/sh
# The coast water properties on many random shores of each family at both seeds (the suite
# runs 100 of the open-shore families, 40 of the ring, neighbour and winding families, 120 of the
# spirals): prints each family's figures, those of families the suite leaves disabled too.
# Usage: bench/coast_families.sh [build dir] [shores, default 1000]
build=${1:-build}
VX_COAST_FAMILY_SHORES=${2:-1000} "$build/tests/generation_tests" \
  --gtest_also_run_disabled_tests \
  --gtest_filter='Families/Coast_Water_Family.*:Seeds/Coast_Rings.*:Seeds/Coast_Spirals.*:Seeds/Coast_Winding.*' |
  grep -E '^seed|not checked|FAILED|Failure'
