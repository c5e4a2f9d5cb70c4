#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, and runs the demo game headless
# against the substitute servers, end to end, until it ends by itself.
#
#   scripts/demo.sh [--window] [--clean] [--https] [--data-dir DIR] [RUN OPTION...]
#
#   --window        play it yourself: the game in a window, with its sound; press Start, tap a cell of
#                   the map, close the window panel with its button (closing the window ends the run)
#   --clean         start from an empty data folder (no archives, no stored values)
#   --https         the content server speaks https with a certificate made for the run; the client
#                   trusts that certificate alone (caFile) and refuses plain http (requireHttps)
#   --data-dir DIR  the client's data folder (default build/release/demo/data, kept between runs)
#   RUN OPTION      anything else goes to `client run` (client run --help)
#
# Without --window the presses come from content/demo/play.input.jsonl (client run --input), so the run
# stays headless and ends by itself; `--input FILE` plays another, e.g. one that `--window --record-input
# FILE` recorded while you played.
#
# It starts `client serve` (account, login and game servers and nginx as the content server, serving
# the packed server copy, on free loopback ports), then runs the client on content/demo/start.scene.json,
# which downloads every archive its data folder lacks (none when they are current) before the game. The
# client gets no packaged copy (packageDir): the demo installs as an application without archives, so
# that the first run fetches them all and a change to the content fetches only the archive it touched.
# The client's start script logs every step as it begins and when it is done, a summary, and quits. The
# run counts as done only when the client's own summary says every step was done ("demo: all N steps
# done"), whatever its exit code: a run cut short (--frames) or ended otherwise names the step it was at
# and exits 1, as a failed step does (the log names it). Whatever happens, the servers are stopped on
# the way out.
#
# The servers' and the client's logs are kept in build/release/demo/logs (serve.log, client.log), and
# what the run showed and sounded in build/release/demo/out: frames/frame_NNNNNN.png (four pictures a
# second and one of the last frame, 640x360) and demo.wav (everything the client played).
#
# For tests: DEMO_CLIENT=PROGRAM runs that client program and skips the set-up and the build (its
# build folder holds the packed demo content); DEMO_SERVE_OPTIONS adds options to `client serve`;
# DEMO_LOG_DIR puts the two logs elsewhere, DEMO_OUT_DIR the pictures and the sound.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "demo: step '$1' failed: $2" >&2
  exit 1
}

clean=0
window=0
https=0
dataDir=""
runArgs=()
while (($# > 0)); do
  case "$1" in
    -h | --help)
      sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"
      exit 0
      ;;
    --clean) clean=1 ;;
    --window) window=1 ;;
    --https) https=1 ;;
    --data-dir)
      (($# >= 2)) || fail arguments "--data-dir needs a folder"
      dataDir=$2
      shift
      ;;
    --data-dir=*) dataDir=${1#--data-dir=} ;;
    *) runArgs+=("$1") ;;
  esac
  shift
done

if [[ -z "${DEMO_CLIENT:-}" ]]; then
  scripts/setup.sh
  scripts/build.sh release client demo_content
  client=build/release/src/client
else
  client=$DEMO_CLIENT
fi
[[ -x "$client" ]] || fail build "no client program at $client"
build=$(cd "$(dirname "$client")/.." && pwd)
demo=$build/demo
server=$demo/server/AssetBundles/Android
[[ -f "$server/Versions.txt" ]] || fail build "no packed demo content in $server (build the target demo_content)"
dataDir=${dataDir:-$demo/data}
logDir=${DEMO_LOG_DIR:-$demo/logs}
outDir=${DEMO_OUT_DIR:-$demo/out}
mkdir -p "$logDir" "$outDir"
# Pictures of an earlier, longer run would be taken for this one's.
rm -rf "$outDir/frames" "$outDir/demo.wav"

# Everything started here is stopped on the way out, by its own pid, however the script ends.
servePid=""
keyDir=""
stopServers() {
  if [[ -n "$servePid" ]] && kill -0 "$servePid" 2>/dev/null; then
    kill "$servePid" 2>/dev/null || true
    wait "$servePid" 2>/dev/null || true
  fi
  if [[ -n "$keyDir" ]]; then rm -rf "$keyDir"; fi
}
trap stopServers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Step 'servers': the substitute servers and the content server on free loopback ports. Echo Fail
# (module 9, message 6) is answered with error code 7, so the game's requests show an error reply too,
# and every accepted authentication is followed by a push of the game's news (module Chat 3, notice
# ServerNews 102). --seconds bounds them even if this script were killed without its trap.
keyDir=$(mktemp -d "${TMPDIR:-/tmp}/vellandor-demo-XXXXXX")
serveLog=$logDir/serve.log
# Made before serve starts: the wait below reads it at once, and a missing file would end this script.
: >"$serveLog"
read -r -a serveOptions <<<"${DEMO_SERVE_OPTIONS:-}"
# --https: nginx speaks TLS with a certificate made for the run, which the client is told to trust.
if ((https)); then serveOptions+=(--tls); fi
# Made here, so that the wait below never reads it before the server's shell has created it.
: >"$serveLog"
"$client" serve --seconds 600 --error-reply 9:6:7 \
  --push-after-auth "3:102:The gates of Vellandor are open" --content-root "$server" \
  --account-key "$keyDir/account-client.pem" \
  "${serveOptions[@]}" >"$serveLog" 2>&1 &
servePid=$!
accountPort=""
for _ in $(seq 100); do
  accountPort=$(sed -n 's/^serve: account service 127\.0\.0\.1:\([0-9]*\), private key .*/\1/p' "$serveLog")
  [[ -n "$accountPort" ]] && break
  kill -0 "$servePid" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$accountPort" ]] || fail servers "client serve did not come up within 10 s; its log: $serveLog"
contentUrl=$(sed -n 's/^serve: content server \([^ ]*\) .*/\1/p' "$serveLog")
trustOptions=()
certificate=$(sed -n 's/^serve: content server .*, certificate \(.*\)$/\1/p' "$serveLog")
if [[ -n "$certificate" ]]; then trustOptions=(--set "caFile=$certificate" --set requireHttps=true); fi
echo "demo: servers up: $(grep '^serve: login server' "$serveLog" | sed 's/^serve: //'), account service" \
  "127.0.0.1:$accountPort, content server $contentUrl (log: $serveLog)"

# Step 'data folder': fresh (--clean) or kept from the last run.
if ((clean)); then rm -rf "$dataDir"; fi
mkdir -p "$dataDir"

# Step 'client': the real client; its start script ends the run. The run's own bound (the steps' time-outs
# are much shorter) only guards against a client that stopped quitting. Its log is kept beside the
# servers' log; it draws a picture every 10 frames (a quarter of a second) and records what it plays.
clientLog=$logDir/client.log
set +e
if ((window)); then
  # A person plays: the window shows the 640x360 canvas at twice its size, and no pictures are written.
  playArgs=(--window --window-size 1280x720 --render-size 640x360)
  limit=3600
else
  playArgs=(--render "$outDir/frames" --render-every 10 --render-size 640x360)
  # The presses of the demo's own input file, unless the options bring another (a recorded session).
  ownInput=0
  for arg in "${runArgs[@]}"; do
    case "$arg" in --input | --input=*) ownInput=1 ;; esac
  done
  ((ownInput)) || playArgs+=(--input content/demo/play.input.jsonl)
  limit=300
fi
timeout --foreground "$limit" "$client" run --scene content/demo/start.scene.json --data-dir "$dataDir" \
  --set "accountPort=$accountPort" --set "rsaPrivateKeyFile=$keyDir/account-client.pem" "${trustOptions[@]}" "${playArgs[@]}" \
  --audio-out "$outDir/demo.wav" "${runArgs[@]}" 2>&1 | tee "$clientLog"
code=${PIPESTATUS[0]}
set -e
failedStep=$(sed -n "s/^.*demo: step '\([^']*\)' failed after.*/\1/p" "$clientLog" | head -n 1)
# The step the run was at when it ended: the last one that began, with its place ("13 of 15").
lastBegun=$(sed -n "s/^.*demo: step '\([^']*\)' begins (\([0-9]* of [0-9]*\)).*/\1|\2/p" "$clientLog" | tail -n 1)
everyStepDone=0
if grep -q '^.*demo: all [0-9]* steps done in ' "$clientLog"; then everyStepDone=1; fi
case $code in
  0)
    if ((window && !everyStepDone)); then
      echo "demo: the window was closed${lastBegun:+ during step '${lastBegun%%|*}'} (log: $clientLog)"
      exit 0
    fi
    if ((!everyStepDone)); then
      if [[ -n "$lastBegun" ]]; then
        fail "${lastBegun%%|*}" "the client ended with exit code 0 before step ${lastBegun#*|} was done, with no summary (log: $clientLog)"
      fi
      fail client "the client ended with exit code 0 before its first step began (log: $clientLog)"
    fi
    echo "demo: pictures in $outDir/frames, sound in $outDir/demo.wav"
    echo "demo: finished, every step done (log: $clientLog)"
    ;;
  124) fail client "the client did not end within $limit s (log: $clientLog)" ;;
  *)
    if [[ -n "$failedStep" ]]; then
      fail "$failedStep" "the client stopped there with exit code $code (log: $clientLog)"
    fi
    fail client "the client ended with exit code $code (log: $clientLog)"
    ;;
esac
