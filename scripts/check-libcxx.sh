#!/usr/bin/env bash
# Compiles every source of every target (client, tests, benchmarks, fuzz targets) with clang and LLVM's
# libc++, the C++ library of the Android NDK, so that nothing that builds only with GCC's library lands.
# Only the objects are built: the Debian libraries the tests link against (GoogleTest, spdlog, fmt) are
# built for GCC's library, so a program linked here would not be one the phone runs either.
#   scripts/check-libcxx.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CLIENT_JOBS:-$(nproc)}
cmake --preset libcxx >/dev/null
mapfile -t objects < <(ninja -C build/libcxx -t targets all | sed -n 's/^\(.*\.o\): .*_COMPILER_.*/\1/p')
if ((${#objects[@]} == 0)); then
  echo "check-libcxx: no objects found to compile" >&2
  exit 1
fi
ninja -C build/libcxx -k 0 -j "$jobs" "${objects[@]}"
echo "check-libcxx: ${#objects[@]} sources compiled with libc++"
