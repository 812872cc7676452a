#!/bin/sh
# The coast water properties on 1,000 random shores of each family at both seeds (the suite
# runs 100): prints each family's figures. Usage: bench/coast_families.sh [build dir]
build=${1:-build}
VX_COAST_FAMILY_SHORES=1000 "$build/tests/generation_tests" --gtest_filter='Families/Coast_Water_Family.*' |
  grep -E '^seed|not checked|FAILED|Failure'
