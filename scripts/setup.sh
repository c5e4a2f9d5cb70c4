#!/usr/bin/env bash
# Installs every Debian package the client, its tests and its benchmarks need. Safe to run again.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  liblua5.4-dev lua-luassert libasio-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libpugixml-dev
  libsqlite3-dev libzip-dev zipcmp zipmerge ziptool libstb-dev libsndfile1-dev libglm-dev libtweeny-dev libcli11-dev libfreetype-dev
  libspdlog-dev libfmt-dev libgtest-dev libgmock-dev googletest libbenchmark-dev fonts-dejavu-core
  nginx-light clang libclang-rt-14-dev gcovr
  libsdl2-dev libx11-dev xvfb xdotool python3-locust
  libc++-dev libc++abi-dev g++-aarch64-linux-gnu qemu-user
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
