#!/usr/bin/env bash
# Installs the Debian packages the desk and its tests need, then configures and
# builds. Sourced by run-desk.sh and run-tests.sh.
set -euo pipefail

KELVORA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KELVORA_BUILD="${KELVORA_BUILD:-$KELVORA_ROOT/build}"

KELVORA_PACKAGES=(
  build-essential cmake ninja-build pkg-config mold
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libgl-dev libsqlite3-dev libpq-dev
  libsodium-dev libxxhash-dev libgtest-dev libgmock-dev libbenchmark-dev
  libfreexl-dev libminizip-dev libxlsxwriter-dev
  sqlite3 postgresql postgresql-client
)

install_missing_packages() {
  local missing=()
  for p in "${KELVORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing. Install them, then run this command again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_kelvora() {
  local launcher=()
  # A compiler cache, when the machine has one, makes rebuilds of unchanged sources free.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Without these the cache refuses every source built on a precompiled header.
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
  fi
  cmake -S "$KELVORA_ROOT" -B "$KELVORA_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  cmake --build "$KELVORA_BUILD" --parallel "$(nproc)"
}
