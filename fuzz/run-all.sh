#!/usr/bin/env bash
# Builds every fuzz target (clang, in build-fuzz/) and runs each in turn for
# the given CPU minutes, starting from its seed corpus, at low priority:
#   bash fuzz/run-all.sh MINUTES [target ...]
# Prints one line per target: executions, coverage (edges and features),
# corpus size, findings and the CPU seconds the run took. New corpus entries
# go to build-fuzz/corpus/<target>/ and findings to build-fuzz/findings/<target>/
# (emptied when the target runs again);
# the seed corpora in fuzz/ are only read. Exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-}
if ! [[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  echo "usage: $0 MINUTES [target ...]" >&2
  exit 2
fi
shift

# target -> seed corpus folder
declare -A seeds=(
  [fuzz_atlas]=fuzz/atlas/corpus
  [fuzz_bundle]=fuzz/bundle/corpus
  [fuzz_gzip_entry]=fuzz/bundle/corpus-gzip
  [fuzz_images]=fuzz/images/corpus
  [fuzz_scene]=fuzz/scene/corpus-scene
  [fuzz_startup]=fuzz/scene/corpus-startup
  [fuzz_settings]=fuzz/settings/corpus
  [fuzz_ogg]=fuzz/sound/corpus-ogg
  [fuzz_sound_atlas]=fuzz/sound/corpus-atlas
  [fuzz_telemetry_wire]=fuzz/telemetry/corpus-wire
  [fuzz_telemetry_response]=fuzz/telemetry/corpus-response
  [fuzz_bitmap_font]=fuzz/text/corpus-font
  [fuzz_text_style]=fuzz/text/corpus-style
  [fuzz_xml]=fuzz/xml/corpus
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_atlas fuzz_bundle fuzz_gzip_entry fuzz_images fuzz_scene fuzz_startup fuzz_settings fuzz_ogg
           fuzz_sound_atlas fuzz_telemetry_wire fuzz_telemetry_response fuzz_bitmap_font fuzz_text_style fuzz_xml)
fi
for t in "${targets[@]}"; do
  [ -n "${seeds[$t]:-}" ] || { echo "unknown target $t" >&2; exit 2; }
done

build=build-fuzz
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# TW_FUZZ_SKIP_BUILD=1 runs what build-fuzz/ already holds.
if [ "${TW_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_BUILD_FUZZ=ON \
    -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  nice cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >/dev/null
fi

seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
found_any=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  # Findings of an earlier run stay in its log's folder only until the next run.
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  seed="${seeds[$t]}"
  mkdir -p "$seed"
  log="$build/findings/$t.log"
  binary=$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n 1)
  # The budget is CPU time, not wall time: on a shared machine the fuzzer is
  # stopped (SIGINT, which ends it with its final statistics) once it has
  # used the given CPU minutes; a wall-clock limit of ten times that guards
  # against a starved run. Leaks are findings too. A single input may take
  # at most 60 s of wall time: the limit is wall time, and a niced fuzzer on
  # a busy machine once stalled 10 s on an input that runs in half a second.
  nice -n 10 "$binary" "$work" "$seed" -max_total_time=$((seconds * 10)) -timeout=60 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 &
  pid=$!
  ticks=$(getconf CLK_TCK)
  used=0
  while kill -0 "$pid" 2>/dev/null; do
    used=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo "$used")
    if [ "$used" -ge $((seconds * ticks)) ]; then
      kill -INT "$pid" 2>/dev/null || true
      break
    fi
    sleep 1
  done
  wait "$pid" 2>/dev/null || true
  cpu=$((used / ticks))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  corpus=$(find "$work" -type f | wc -l)
  count=$(find "$findings" -type f | wc -l)
  [ "$count" -gt 0 ] && found_any=1
  printf '%-24s runs %-9s cov %-6s ft %-6s corpus %-5s findings %-3s cpu %ss\n' \
    "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$count" "$cpu"
done
exit $found_any
