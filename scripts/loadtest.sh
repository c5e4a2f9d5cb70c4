#!/usr/bin/env bash
# A local bot swarm in one command: the substitute servers (`client serve`), a Locust master and two Locust
# workers on this machine, each worker running real clients as bots (loadtest/locustfile.py), and Locust's
# summary table at the end.
#
#   scripts/loadtest.sh [--users N] [--spawn-rate R] [--run-time T] [--think-ms MS] [--requests N]
#                       [--csv PREFIX] [--serve-option OPTION]...
#
#   --users N          simulated players (default 10)
#   --spawn-rate R     players started per second (default 5)
#   --run-time T       how long the swarm runs, in Locust's form: 30s, 2m (default 20s)
#   --think-ms MS      each bot's pause between a reply and its next request (default 1000)
#   --requests N       requests per bot before it quits and a new one starts (default 0: until the end)
#   --csv PREFIX       Locust's CSV files PREFIX_stats.csv, PREFIX_failures.csv, ... (default
#                      build/release/loadtest/locust)
#   --serve-option O   an option for `client serve` (repeatable), e.g. --serve-option=--auth-reply=no
#
# Everything listens on 127.0.0.1 only, on free ports. Every process started here is stopped by its pid on
# the way out, however the script ends. LOADTEST_CLIENT=PROGRAM uses that client and skips the set-up and
# the build. Logs go to the CSV prefix's folder (serve.log, master.log, worker1.log, worker2.log).
set -eEuo pipefail
cd "$(dirname "$0")/.."
trap 'echo "loadtest: failed at line $LINENO ($BASH_COMMAND), exit code $?" >&2' ERR

users=10
spawnRate=5
runTime=20s
thinkMs=1000
requests=0
csv=""
serveOptions=()
while (($# > 0)); do
  case "$1" in
    -h | --help)
      sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
      exit 0
      ;;
    --users) users=$2; shift ;;
    --spawn-rate) spawnRate=$2; shift ;;
    --run-time) runTime=$2; shift ;;
    --think-ms) thinkMs=$2; shift ;;
    --requests) requests=$2; shift ;;
    --csv) csv=$2; shift ;;
    --serve-option=*) serveOptions+=("${1#--serve-option=}") ;;
    --serve-option) serveOptions+=("$2"); shift ;;
    *)
      echo "loadtest: unknown option $1 (scripts/loadtest.sh --help)" >&2
      exit 2
      ;;
  esac
  shift
done

if [[ -z "${LOADTEST_CLIENT:-}" ]]; then
  scripts/setup.sh
  scripts/build.sh release client
  client=$PWD/build/release/src/client
else
  client=$(cd "$(dirname "$LOADTEST_CLIENT")" && pwd)/$(basename "$LOADTEST_CLIENT")
fi
[[ -x "$client" ]] || { echo "loadtest: no client program at $client" >&2; exit 1; }
csv=${csv:-$PWD/build/release/loadtest/locust}
logDir=$(dirname "$csv")
mkdir -p "$logDir"
locust=/usr/bin/locust
[[ -x "$locust" ]] || locust=$(command -v locust)

pids=()
keyDir=""
stopAll() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n "$keyDir" ]]; then rm -rf "$keyDir"; fi
}
trap stopAll EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The run time in seconds, to bound the servers even if this script were killed without its trap.
seconds=$(python3 -c "
import re, sys
total = 0
for n, unit in re.findall(r'(\d+)([hms]?)', sys.argv[1]):
    total += int(n) * {'h': 3600, 'm': 60, 's': 1, '': 1}[unit]
print(total)" "$runTime")

keyDir=$(mktemp -d "${TMPDIR:-/tmp}/vellandor-loadtest-XXXXXX")
serveLog=$logDir/serve.log
# Made before the server starts, so the wait below never reads a file that is not there yet.
: >"$serveLog"
"$client" serve --seconds $((seconds + 120)) --account-key "$keyDir/account-client.pem" \
  "${serveOptions[@]}" >"$serveLog" 2>&1 &
pids+=($!)
accountPort=""
for _ in $(seq 100); do
  accountPort=$(sed -n 's/^serve: account service 127\.0\.0\.1:\([0-9]*\), private key .*/\1/p' "$serveLog")
  [[ -n "$accountPort" ]] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$accountPort" ]] || { echo "loadtest: client serve did not come up; its log: $serveLog" >&2; exit 1; }

masterPort=$(python3 -c "import socket; s = socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
export LOADTEST_CLIENT=$client LOADTEST_ACCOUNT_PORT=$accountPort LOADTEST_KEY_FILE=$keyDir/account-client.pem
export LOADTEST_THINK_MS=$thinkMs LOADTEST_REQUESTS=$requests
echo "loadtest: servers up ($(grep '^serve: login server' "$serveLog" | sed 's/^serve: //'), account service" \
  "127.0.0.1:$accountPort); $users users on 2 workers for $runTime"

"$locust" -f loadtest/locustfile.py --master --master-bind-host 127.0.0.1 --master-bind-port "$masterPort" \
  --headless --expect-workers 2 --users "$users" --spawn-rate "$spawnRate" --run-time "$runTime" \
  --stop-timeout 10 --only-summary --csv "$csv" --loglevel WARNING >"$logDir/master.log" 2>&1 &
masterPid=$!
pids+=($masterPid)
for n in 1 2; do
  "$locust" -f loadtest/locustfile.py --worker --master-host 127.0.0.1 --master-port "$masterPort" \
    --loglevel WARNING >"$logDir/worker$n.log" 2>&1 &
  pids+=($!)
done
set +e
wait "$masterPid"
code=$?
set -e
# Locust's summary tables (requests, percentiles, failures), without its log lines.
grep -v '^\[' "$logDir/master.log" || true
echo "loadtest: Locust's CSV files: ${csv}_stats.csv, ${csv}_failures.csv (logs in $logDir); exit code $code"
exit "$code"
