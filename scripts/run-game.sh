#!/usr/bin/env bash
# Installs what is needed, builds the engine and the demo content, and runs the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target tarrowind

exec build/game/bin/tarrowind "$@"
