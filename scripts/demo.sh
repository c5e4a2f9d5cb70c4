#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds, runs the demo game headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release client
exec build/release/src/client run --scene content/demo/start.scene.json "$@"
