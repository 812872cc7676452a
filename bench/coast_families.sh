#!/bin/sh
# The coast water properties on many random shores of each family at both seeds (the suite
# runs 100 of the open-shore families, 40 of the ring, neighbour and spiral families): prints each
# family's figures. Usage: bench/coast_families.sh [build dir] [shores, default 1000]
build=${1:-build}
VX_COAST_FAMILY_SHORES=${2:-1000} "$build/tests/generation_tests" \
  --gtest_filter='Families/Coast_Water_Family.*:Seeds/Coast_Rings.*:Seeds/Coast_Spirals.*' |
  grep -E '^seed|not checked|FAILED|Failure'
