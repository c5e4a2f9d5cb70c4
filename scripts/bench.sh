#!/usr/bin/env bash
# Runs every benchmark of bench/, pinned to the cores given, and writes one markdown table of their ratios:
# the figure, its spread over the rounds, the goal and whether it was met, with the machine's core count,
# the cores used, the load around the run and the date.
#
#   scripts/bench.sh [--cores LIST] [--out FILE] [--runs N] [--skip-build] [--bench-dir DIR] [BENCH...]
#
#   --cores LIST   cores to pin to, as taskset takes them ("2", "2-4", "1,5,9"); default: core 0
#   --out FILE     the table (default: build/bench/bench-<N>-cores.md); each bench's whole output is kept
#                  in build/bench/<FILE's name>.logs/
#   --runs N       run the whole set N times (default 1); each run is a table of its own in FILE
#   --skip-build   use the benchmarks already built
#   --bench-dir DIR  where the built benchmarks are (default build/release/bench; implies --skip-build)
#   BENCH          only these (names as in bench/, e.g. lua_bench); default: all
#
# Other work on the machine slows a pass down; the harness keeps each round's fastest pass, and the load
# averages in the table tell how quiet the machine was. Pin to cores nothing else is pinned to.
set -euo pipefail
cd "$(dirname "$0")/.."

cores=0
out=""
runs=1
build=1
bench_dir=build/release/bench
benches=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --cores=*) cores="${1#--cores=}"; shift ;;
    --out) out="$2"; shift 2 ;;
    --out=*) out="${1#--out=}"; shift ;;
    --runs) runs="$2"; shift 2 ;;
    --runs=*) runs="${1#--runs=}"; shift ;;
    --skip-build) build=0; shift ;;
    --bench-dir) bench_dir="$2"; build=0; shift 2 ;;
    --bench-dir=*) bench_dir="${1#--bench-dir=}"; build=0; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
    *) benches+=("$1"); shift ;;
  esac
done
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "bench.sh: --runs takes a positive number" >&2
  exit 2
fi
command -v taskset >/dev/null || { echo "bench.sh: taskset (util-linux) is missing" >&2; exit 2; }
# The number of cores in the list, as taskset reads it.
pinned=$(taskset -c "$cores" nproc) || { echo "bench.sh: taskset does not take the cores '$cores'" >&2; exit 2; }
[[ -n "$out" ]] || out="build/bench/bench-${pinned}-cores.md"
logs="build/bench/$(basename "$out" .md).logs"
mkdir -p "$(dirname "$out")" "$logs"

if [[ ${#benches[@]} -eq 0 ]]; then
  for source in bench/*_bench.cpp; do
    benches+=("$(basename "$source" .cpp)")
  done
fi
if [[ $build -eq 1 ]]; then
  scripts/build.sh release "${benches[@]}"
fi

# A harness line: "ratio <what> <figure>x  [<spread>]  (<goal text>)".
table_rows() {
  local bench="$1" log="$2"
  sed -nE 's/^ratio (.*[^ ]) +([0-9.]+)x  \[([^]]*)\]  \((.*)\)$/\1\t\2\t\3\t\4/p' "$log" |
    while IFS=$'\t' read -r what figure spread goal; do
      local met="" target="none"
      case "$goal" in
        "no goal") met="" ;;
        *": met") met="met"; target="${goal#goal }"; target="${target%: met}" ;;
        *": NOT met") met="**NOT met**"; target="${goal#goal }"; target="${target%: NOT met}" ;;
      esac
      what="${what//|/\\|}"
      printf '| %s | %s | %sx | %s | %s | %s |\n' "$bench" "$what" "$figure" "$spread" "$target" "$met"
    done
}

{
  echo "# Benchmark ratios, pinned to ${pinned} core(s)"
  echo
  echo "Written by \`scripts/bench.sh --cores $cores\`. Every ratio compares two benchmarks of the same run"
  echo "(bench/support/ratio.h): the median of the rounds, then the lowest and highest round and the"
  echo "interquartile range."
  echo
} > "$out"

failed=0
for ((run = 1; run <= runs; run++)); do
  {
    echo "## Run $run of $runs"
    echo
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- machine: $(nproc --all) cores ($(uname -m)), benchmarks pinned to core(s) $cores"
    echo "- load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
    echo "| bench | ratio | figure | spread | goal | met |"
    echo "|---|---|---|---|---|---|"
  } >> "$out"
  for bench in "${benches[@]}"; do
    program="$bench_dir/$bench"
    log="$logs/$bench.run$run.txt"
    if [[ ! -x "$program" ]]; then
      echo "| $bench | not built | | | | |" >> "$out"
      failed=1
      continue
    fi
    echo "bench.sh: run $run: $bench on core(s) $cores" >&2
    if ! taskset -c "$cores" "$program" > "$log" 2>&1; then
      echo "| $bench | failed (see $log) | | | | |" >> "$out"
      failed=1
      continue
    fi
    table_rows "$bench" "$log" >> "$out"
  done
  {
    echo
    echo "- load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo
  } >> "$out"
done
echo "bench.sh: wrote $out" >&2
exit $failed
