#!/usr/bin/env bash
# Runs the demo game offscreen under the seeded monkey (random clicks, drags
# and keys) for MINUTES minutes and prints its resident memory figures.
#   bash scripts/soak.sh MINUTES [PROGRAM]
# MINUTES may have a fraction (0.5 is 30 s). PROGRAM defaults to
# build/game/bin/tarrowind; SEED (environment) picks the monkey's seed
# (default 1). Fails when the program crashes or does not end, when the
# debug log has a script error, or when the memory after warm-up grows by
# more than MAX_GROWTH percent (environment; default 5).
set -uo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ $# -gt 2 ] || ! [[ "$1" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "usage: $0 MINUTES [PROGRAM]" >&2
  exit 2
fi
seconds=$(awk -v m="$1" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')
program=${2:-build/game/bin/tarrowind}
if [ ! -x "$program" ]; then
  echo "soak: no program at $program (build it first)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/tw-soak-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
log="$work/config/Vantorel/Tarrowind/debug.log"

echo "soak: $program under the monkey (seed ${SEED:-1}) for $seconds s"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  TARROWIND_FAST_SPLASH=1 TARROWIND_MONKEY="${SEED:-1}" TARROWIND_MONKEY_SECONDS="$seconds" \
  timeout --kill-after=10 $((seconds + 180)) "$program" >"$work/output.txt" 2>&1
status=$?

failed=0
if [ $status -ne 0 ]; then
  echo "soak: FAILED: the program ended with status $status" >&2
  tail -n 30 "$work/output.txt" >&2
  failed=1
fi
if grep -q "Script [a-z ]*error" "$log" 2>/dev/null; then
  echo "soak: FAILED: script errors in the debug log:" >&2
  grep "Script [a-z ]*error" "$log" | head -n 20 >&2
  failed=1
fi
figures=$(grep -o "rss warm=[0-9]* end=[0-9]*" "$log" 2>/dev/null | tail -n 1)
if [ -z "$figures" ]; then
  echo "soak: FAILED: no memory figures in the debug log" >&2
  exit 1
fi
warm=${figures#rss warm=}
warm=${warm%% *}
end=${figures##*end=}
growth=$(awk -v w="$warm" -v e="$end" 'BEGIN { printf "%.2f", (e - w) * 100.0 / w }')
echo "soak: rss warm=${warm} kB end=${end} kB growth=${growth}%"
max_growth=${MAX_GROWTH:-5}
if awk -v g="$growth" -v m="$max_growth" 'BEGIN { exit !(g > m) }'; then
  echo "soak: FAILED: resident memory grew by more than ${max_growth}% after warm-up" >&2
  failed=1
fi
[ $failed -eq 0 ] && echo "soak: passed"
exit $failed
