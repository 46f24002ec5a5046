#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   bash scripts/run-tests.sh              normal build in build/
#   bash scripts/run-tests.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   bash scripts/run-tests.sh --tsan       ThreadSanitizer build in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build
flags=()
case "${1:-}" in
  --sanitize) build_dir=build-asan; flags+=(-DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF) ;;
  --tsan) build_dir=build-tsan; flags+=(-DTW_TSAN=ON -DTW_BUILD_BENCH=OFF) ;;
  "") ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}"
cmake --build "$build_dir" -j "$jobs"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Tests must not touch the real settings folder.
export XDG_CONFIG_HOME="$PWD/$build_dir/test-config" XDG_RUNTIME_DIR="$PWD/$build_dir/test-runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ "$build_dir" = build-tsan ]; then
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
fi
cd "$build_dir"
ctest --output-on-failure -j "$jobs" --timeout 600
