#!/usr/bin/env bash
# Installs what is needed, builds and runs the tests. Without an argument it
# runs every stage, one after the other (this is what CI runs):
#   plain  the normal build in build/ and the whole suite
#   asan   an AddressSanitizer + UBSan build in build-asan/ and the whole suite
#   tsan   a ThreadSanitizer build in build-tsan/ of the threaded tests only
#          (resources, background loader, sound, telemetry, game shell, the
#          render-thread device, the OpenGL device behind it)
# One stage alone (--plain is the quick one while working):
#   bash scripts/run-tests.sh --plain | --sanitize | --tsan
# Each stage prints how long its build and its tests took.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=()
case "${1:-}" in
  "" | --all) stages=(plain asan tsan) ;;
  --plain) stages=(plain) ;;
  --sanitize) stages=(asan) ;;
  --tsan) stages=(tsan) ;;
  *) echo "usage: $0 [--plain|--sanitize|--tsan|--all]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The test programs that run threads of their own; the race detector checks
# only these.
threaded_tests=(resources_test resources_wiring_test test_background_loader test_sound test_audio_mixer test_threaded_device test_graphics_gl
                test_telemetry test_game_shell)

timings=()

run_stage() {
  local stage=$1 build_dir flags=() targets=()
  case "$stage" in
    plain) build_dir=build ;;
    asan) build_dir=build-asan; flags=(-DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF) ;;
    tsan) build_dir=build-tsan; flags=(-DTW_TSAN=ON -DTW_BUILD_BENCH=OFF); targets=(--target "${threaded_tests[@]}") ;;
  esac

  local started=$SECONDS
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${flags[@]}"
  cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
  local built=$SECONDS

  (
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
    # Tests must not touch the real settings folder.
    export XDG_CONFIG_HOME="$PWD/$build_dir/test-config" XDG_RUNTIME_DIR="$PWD/$build_dir/test-runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    ctest_args=(--output-on-failure -j "$jobs" --timeout 600)
    if [ "$stage" = tsan ]; then
      export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 ${TSAN_OPTIONS:-}"
      # Test programs not built in this stage are listed by ctest as
      # placeholders, and the tests that run the game or the content tools
      # need programs this stage does not build; only the built ones run.
      ctest_args+=(-E "_NOT_BUILT|^(monkey_demo_60s|demo_game_program|reference_docs_current|content_check_demo|content_coverage_demo)$")
    fi
    if [ "$stage" = asan ]; then
      export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
      # The leak checker's tracer misreads dynamically allocated TLS blocks
      # (the graphics driver's, reached through SDL as well as through our
      # device) and crashes at random at exit; not intercepting
      # __tls_get_addr avoids it.
      export ASAN_OPTIONS="intercept_tls_get_addr=0 ${ASAN_OPTIONS:-}"
    fi
    cd "$build_dir"
    ctest "${ctest_args[@]}"
  )
  timings+=("$stage: build $((built - started)) s, tests $((SECONDS - built)) s")
}

for stage in "${stages[@]}"; do
  run_stage "$stage"
done
printf 'stage times: %s\n' "${timings[@]}"
