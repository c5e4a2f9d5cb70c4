#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, the fuzz preset: clang with AddressSanitizer and UBSan) and runs
# each one: first every input of its committed corpus once (the regressions), then new inputs for a
# bounded time. A crash, a leak, a time-out of one input or an input past the memory limit fails the
# run and leaves the input in build/fuzz/findings/TARGET/.
#
#   scripts/fuzz.sh [--seconds N] [TARGET...]      explore N seconds per target (default 10)
#   scripts/fuzz.sh --campaign RUNS [TARGET...]    RUNS inputs per target over all cores, new coverage
#                                                  merged into the committed corpus (run by hand)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
campaign=0
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --campaign) campaign=$2; shift 2 ;;
    *) break ;;
  esac
done
jobs=${CLIENT_JOBS:-$(nproc)}
scripts/setup.sh >/dev/null
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

bin=build/fuzz/fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" _fuzz.cpp)"); done
fi
# One input may take at most 10 s and 2 GiB; a parser that needs more is a finding.
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
passed=0 failed=0
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/$t
  findings=build/fuzz/findings/$t
  fresh=build/fuzz/fresh/$t
  rm -rf "$findings" "$fresh"
  mkdir -p "$corpus" "$findings" "$fresh"
  log=build/fuzz/$t.log
  ok=1
  if ((campaign > 0)); then
    # One independent process per core, each with its share of the runs and its own seed.
    share=$(((campaign + jobs - 1) / jobs))
    pids=()
    for ((w = 0; w < jobs; w++)); do
      "$bin/${t}_fuzz" "${limits[@]}" -runs="$share" -seed=$((w + 1)) -print_final_stats=1 \
        -artifact_prefix="$findings/" "$fresh" "$corpus" >"$log.$w" 2>&1 &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || ok=0; done
    runs=$(cat "$log".* | grep -Eo '^stat::number_of_executed_units: [0-9]+' | awk '{s += $2} END {print s + 0}')
    "$bin/${t}_fuzz" "${limits[@]}" -merge=1 "$corpus" "$fresh" >"$log" 2>&1 || ok=0
    [ -z "$(ls -A "$findings")" ] || ok=0
    echo "fuzz $t: $runs runs in $SECONDS s so far, corpus $(ls "$corpus" | wc -l) inputs, findings $(ls "$findings" | wc -l)"
  else
    "$bin/${t}_fuzz" "${limits[@]}" -runs=0 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || ok=0
    if ((ok)); then
      "$bin/${t}_fuzz" "${limits[@]}" -max_total_time="$seconds" -artifact_prefix="$findings/" \
        "$fresh" "$corpus" >>"$log" 2>&1 || ok=0
    fi
    echo "fuzz $t: $(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#') runs, $([ $ok = 1 ] && echo ok || echo FAILED)"
  fi
  if ((ok)); then passed=$((passed + 1)); else failed=$((failed + 1)); tail -40 "$log"; fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
