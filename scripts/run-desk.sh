#!/usr/bin/env bash
# Builds Kelvora and starts it on the embedded SQLite database in the user's
# data folder (created on first start).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing_packages
build_kelvora -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_BENCH=OFF
exec "$KELVORA_BUILD/app/kelvora" "$@"
