#!/usr/bin/env bash
# Line and branch coverage of the whole test suite over src/ and devserver/ (gcov, summarised by gcovr).
# Prints the summary and the files from least to most covered; no threshold. The HTML report goes to
# build/coverage/html/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CLIENT_JOBS:-$(nproc)}
scripts/setup.sh >/dev/null
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$jobs"
find build/coverage -name '*.gcda' -delete
ctest --preset coverage -j "$jobs" || echo "coverage: some tests failed; the figures cover what ran"
mkdir -p build/coverage/html
gcovr --root . --object-directory build/coverage --filter 'src/' --filter 'devserver/' \
  --exclude-unreachable-branches --exclude-throw-branches --sort-percentage \
  --txt --print-summary --html-details build/coverage/html/index.html -j "$jobs"
