#!/usr/bin/env bash
# Builds Kelvora, writes a generated trading day into FOLDER (default
# ~/kelvora-day) and starts a desk on it; a second run starts the same desk
# again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
folder="${1:-$HOME/kelvora-day}"
install_missing_packages
build_kelvora -DKELVORA_BUILD_TESTS=OFF -DKELVORA_BUILD_BENCH=OFF
if [ ! -f "$folder/kelvora.ini" ]; then
  "$KELVORA_BUILD/tools/kelvora-sampleday" "$folder"
fi
KELVORA_SETTINGS="$folder/kelvora.ini" exec "$KELVORA_BUILD/app/kelvora"
