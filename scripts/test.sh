#!/usr/bin/env bash
# The whole test run on a fresh machine: installs what is missing, builds, runs every test.
#   scripts/test.sh [PRESET]   (release by default; asan, tsan and debug also work)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
scripts/setup.sh
scripts/build.sh "$preset"
ctest --preset "$preset" -j "${CLIENT_JOBS:-$(nproc)}"
