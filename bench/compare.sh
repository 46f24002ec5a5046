#!/usr/bin/env bash
# Runs our benchmarks and the peer programs alternately, several rounds in one
# run, and prints one table of medians (with the spread) and ratios.
#
#   bench/compare.sh [build dir = build]
#
# Environment: ROUNDS (3), COUNT (20000 sprites), FRAMES (100), SIZES ("4 32"),
# BENCH_REF (the peers' sources; default ../shared/bench-ref next to the
# checkout), STARTUP (1: also compare start-up time and peak memory; 0: skip),
# CPUS (a taskset list such as "0,1": every program runs on those cores only,
# and the software rasteriser gets one thread per core, so that a machine with
# many cores measures like a small one).
#
# Peers: the batched SDL2 renderer (sdl_sprites.c, built here with gcc) and
# LÖVE 11.4 (Debian package `love`, installed with apt-get when missing) with
# the love-bunny game. Every program stops its clock after reading the last
# frame back, so frames still queued in the software rasteriser are counted.
# The machine may be shared: each round runs every program once, in an order
# that rotates from round to round, and the table gives the median and the
# lowest and highest figure of the rounds.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
rounds="${ROUNDS:-3}"
count="${COUNT:-20000}"
frames="${FRAMES:-100}"
sizes="${SIZES:-4 32}"
ref="${BENCH_REF:-$repo/../shared/bench-ref}"
startup="${STARTUP:-1}"
cpus="${CPUS:-}"

die() {
    echo "compare.sh: $*" >&2
    exit 1
}

[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || die "ROUNDS must be a positive number"
[[ "$count" =~ ^[1-9][0-9]*$ ]] || die "COUNT must be a positive number"
[[ "$frames" =~ ^[1-9][0-9]*$ ]] || die "FRAMES must be a positive number"
ours="$build/bench/sprites/bench_sprites"
ourStartup="$build/bench/startup/bench_startup"
[[ -x "$ours" ]] || die "$ours is missing: build the target bench_sprites first"
[[ "$startup" == 0 || -x "$ourStartup" ]] || die "$ourStartup is missing: build bench_startup (or STARTUP=0)"
[[ -f "$ref/sdl_sprites.c" && -d "$ref/love-bunny" ]] || die "no peer sources in $ref (set BENCH_REF)"
ref="$(cd "$ref" && pwd)"

pin=()
if [[ -n "$cpus" ]]; then
    command -v taskset >/dev/null 2>&1 || die "CPUS needs taskset (util-linux)"
    pin=(taskset -c "$cpus")
    # Mesa's software rasteriser otherwise starts a thread per core of the
    # whole machine.
    LP_NUM_THREADS=$("${pin[@]}" nproc) || die "CPUS=$cpus is not a usable core list"
    export LP_NUM_THREADS
fi

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

work="$build/bench-peers"
mkdir -p "$work"

# ---- the peers ----------------------------------------------------------------
sdlPeer="$work/sdl_sprites"
if [[ ! -x "$sdlPeer" || "$ref/sdl_sprites.c" -nt "$sdlPeer" ]]; then
    echo "building $sdlPeer" >&2
    # shellcheck disable=SC2046
    gcc -O2 "$ref/sdl_sprites.c" -o "$sdlPeer" $(sdl2-config --cflags --libs)
fi

if ! command -v love >/dev/null 2>&1; then
    echo "installing the Debian package love" >&2
    if [[ $(id -u) -eq 0 ]]; then
        apt-get install -y --no-install-recommends love >&2 || die "could not install love"
    else
        sudo apt-get install -y --no-install-recommends love >&2 || die "could not install love"
    fi
fi

# An empty LÖVE game that quits after its first frame has been drawn and read
# back: the peer figure for start-up time and memory.
emptyGame="$work/love-empty"
mkdir -p "$emptyGame"
cat >"$emptyGame/conf.lua" <<'EOF'
function love.conf(t)
  t.window.width = 1280; t.window.height = 960; t.window.vsync = 0
end
EOF
cat >"$emptyGame/main.lua" <<'EOF'
local drawn = false
function love.draw()
  if not drawn then
    drawn = true
    love.graphics.captureScreenshot(function() love.event.quit() end)
  end
end
EOF

# ---- running ------------------------------------------------------------------
results="$work/results.txt"
: >"$results"
log="$work/compare.log"
: >"$log"

# record <row> <program> <value>
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$results"; }

# Prints the number after "key=" (or the last number of "label: N unit") in
# the output, or fails.
runSprites() {
    local program="$1" size="$2" out value
    case "$program" in
        ours)
            out=$("${pin[@]}" "$ours" "$count" "$frames" "$size" 2>>"$log") || return 1
            value=$(sed -n 's/^sprites [0-9]*x[0-9]*: \([0-9.]*\) sprites\/s.*/\1/p' <<<"$out")
            ;;
        sdl)
            out=$("${pin[@]}" "$sdlPeer" "$count" "$size" "$frames" 2>>"$log") || return 1
            value=$(sed -n 's/.*sprites_per_s=\([0-9.]*\).*/\1/p' <<<"$out")
            ;;
        love)
            out=$(BUNNIES="$count" SIZE="$size" FRAMES="$frames" "${pin[@]}" love "$ref/love-bunny" 2>>"$log") || return 1
            value=$(sed -n 's/.*sprites_per_s=\([0-9.]*\).*/\1/p' <<<"$out")
            ;;
    esac
    echo "$program ${size}x${size}: $out" >>"$log"
    [[ -n "$value" ]] || return 1
    echo "$value"
}

# Wall-clock milliseconds from launch to exit and peak resident kilobytes of
# one process, measured the same way for every program: "ms kb".
timed() {
    local stats
    stats=$(mktemp)
    /usr/bin/time -f '%e %M' -o "$stats" "$@" >>"$log" 2>&1 || {
        rm -f "$stats"
        return 1
    }
    awk '{ printf "%.1f %d\n", $1 * 1000, $2 }' "$stats"
    rm -f "$stats"
}

runStartup() {
    local program="$1" figures
    case "$program" in
        ours)
            local config
            config=$(mktemp -d)
            # In a folder of its own: the game writes its save game where it runs.
            figures=$(cd "$config" && XDG_CONFIG_HOME="$config" timed "${pin[@]}" "$ourStartup" 1) || {
                rm -rf "$config"
                return 1
            }
            rm -rf "$config"
            # Our own figure: process start to the first title frame.
            local title
            title=$(sed -n 's/^start to first title frame: *\([0-9.]*\) ms.*/\1/p' "$log" | tail -1)
            [[ -n "$title" ]] && record "start-up to first title frame (ms, in process)" ours "$title"
            ;;
        love)
            figures=$(timed "${pin[@]}" love "$emptyGame") || return 1
            ;;
        *) return 0 ;;
    esac
    record "start-up to first frame and exit (ms, wall)" "$program" "${figures% *}"
    record "peak resident memory (MB)" "$program" "$(awk -v k="${figures#* }" 'BEGIN { printf "%.1f", k / 1024 }')"
}

programs=(ours sdl love)
for ((round = 0; round < rounds; ++round)); do
    # Rotate the order so no program always runs first after the others.
    order=("${programs[@]:round%3}" "${programs[@]:0:round%3}")
    echo "round $((round + 1))/$rounds: ${order[*]}" >&2
    for size in $sizes; do
        for program in "${order[@]}"; do
            if value=$(runSprites "$program" "$size"); then
                record "$count moving ${size}x${size} sprites (sprites/s)" "$program" "$value"
            else
                echo "  $program ${size}x${size} failed (see $log)" >&2
            fi
        done
    done
    if [[ "$startup" != 0 ]]; then
        for program in "${order[@]}"; do
            runStartup "$program" || echo "  $program start-up failed (see $log)" >&2
        done
    fi
done

# ---- the table ----------------------------------------------------------------
# Higher is better for rates; lower for times and memory. The ratio is ours
# against the best peer, written so that above 1 means we are ahead.
python3 - "$results" "$rounds" <<'EOF'
import statistics, sys
from collections import OrderedDict
rows = OrderedDict()
for line in open(sys.argv[1]):
    row, program, value = line.rstrip("\n").split("\t")
    rows.setdefault(row, {}).setdefault(program, []).append(float(value))
names = {"ours": "ours", "sdl": "SDL2 batched renderer", "love": "LÖVE 11.4"}
def cell(values, rate):
    if not values:
        return "–"
    m = statistics.median(values)
    if not rate:
        fmt = lambda v: f"{v:.0f}" if m >= 100 else f"{v:.1f}"
    elif m >= 1e6:
        fmt = lambda v: f"{v/1e6:.2f}M"
    else:
        fmt = lambda v: f"{v/1e3:.0f}k"
    spread = f" ({fmt(min(values))}–{fmt(max(values))})" if len(values) > 1 else ""
    return fmt(m) + spread
print(f"rounds: {sys.argv[2]}; median (lowest–highest)")
print()
print("| work | " + " | ".join(names.values()) + " | ours vs best peer |")
print("|---|" + "---|" * (len(names) + 1))
for row, by in rows.items():
    higherBetter = row.endswith("(sprites/s)")
    cells = [cell(by.get(p, []), higherBetter) for p in names]
    ratio = "–"
    peers = [statistics.median(by[p]) for p in ("sdl", "love") if by.get(p)]
    if by.get("ours") and peers:
        o = statistics.median(by["ours"])
        best = max(peers) if higherBetter else min(peers)
        r = o / best if higherBetter else (best / o if o > 0 else float("inf"))
        ratio = f"{r:.2f}x"
    print(f"| {row} | " + " | ".join(cells) + f" | {ratio} |")
EOF
echo "raw figures: $results; program output: $log" >&2
