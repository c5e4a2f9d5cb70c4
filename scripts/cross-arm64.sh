#!/usr/bin/env bash
# Cross-builds the client and its test programs for aarch64 (the phone's processor) and runs the tests
# under qemu-user, in one command:
#   1. installs the cross compiler and qemu-user on this machine (scripts/setup.sh), nothing else;
#   2. unpacks the arm64 libraries into build/cross-arm64-sysroot/ from Debian's arm64 packages, fetched
#      with a private apt state of their own: the machine's own package state and architectures are not
#      touched (installing the :arm64 packages would upgrade native ones, and some conflict with them);
#   3. configures and builds the preset cross-arm64 (cmake/toolchain-aarch64.cmake), which also runs the
#      arm64 client under qemu to pack the demo content;
#   4. runs every test but the end-to-end ones (they start the client program, which would need qemu
#      registered for foreign binaries) under qemu, in parallel.
#
#   scripts/cross-arm64.sh [--build-only]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CLIENT_JOBS:-$(nproc)}
run_tests=1
if [ "${1:-}" = "--build-only" ]; then run_tests=0; fi

scripts/setup.sh

# The arm64 libraries the client and its tests link against, with the header-only ones their CMake files
# and include folders are found through (libzip's CMake file names its tools, so they come too). Kept in
# step with scripts/setup.sh.
packages=(
  liblua5.4-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev libzip-dev zipcmp zipmerge ziptool libstb-dev
  libsndfile1-dev libspdlog-dev libfmt-dev libgtest-dev libgmock-dev libpugixml-dev nlohmann-json3-dev
  libasio-dev libglm-dev libtweeny-dev libcli11-dev libfreetype-dev zlib1g-dev
)
sysroot=$PWD/build/cross-arm64-sysroot
apt_root=$PWD/build/cross-arm64-apt
stamp="$sysroot/.packages"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${packages[*]}" ]; then
  echo "cross-arm64: unpacking the arm64 packages into $sysroot"
  rm -rf "$sysroot" "$apt_root"
  mkdir -p "$apt_root/state/lists/partial" "$apt_root/cache/archives/partial" "$sysroot"
  : >"$apt_root/status"
  apt_options=(-o "Dir::State=$apt_root/state" -o "Dir::State::status=$apt_root/status"
    -o "Dir::Cache=$apt_root/cache" -o APT::Architecture=arm64 -o APT::Architectures::=arm64)
  apt-get "${apt_options[@]}" -qq update
  apt-get "${apt_options[@]}" -qq -y --no-install-recommends install --download-only "${packages[@]}" >/dev/null
  # The cross toolchain brings the C and C++ libraries (libc6-arm64-cross and the like): their arm64
  # packages stay out, so that only one libc's headers and libraries are seen.
  mapfile -t provided < <(dpkg-query -W -f='${Package} ${Status}\n' '*-arm64-cross' 2>/dev/null |
    sed -n 's/-arm64-cross install ok installed$//p')
  for deb in "$apt_root"/cache/archives/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    if printf '%s\n' "${provided[@]}" | grep -qx "$name"; then continue; fi
    dpkg-deb -x "$deb" "$sysroot"
  done
  # Links that point to an absolute path are made to point inside the sysroot.
  find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  printf '%s' "${packages[*]}" >"$stamp"
fi

export CLIENT_ARM64_SYSROOT=$sysroot
cmake --preset cross-arm64 >/dev/null
cmake --build --preset cross-arm64 -j "$jobs"
if ((run_tests)); then
  ctest --preset cross-arm64 -j "$jobs"
fi

# The arm64 packer must write the very bytes the native one does.
native_demo=build/release/demo/server
if [ -d "$native_demo" ]; then
  diff -r "$native_demo" build/cross-arm64/demo/server >/dev/null ||
    { echo "cross-arm64: the demo content packed on arm64 differs from $native_demo" >&2; exit 1; }
  echo "cross-arm64: the demo content packed on arm64 is byte-identical to the native one"
fi
