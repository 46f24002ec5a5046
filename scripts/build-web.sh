#!/usr/bin/env bash
# Builds the browser (WebAssembly) version of the game into build-web/:
#   1. installs Debian's emscripten and the tools this script uses;
#   2. adds deb-src entries for the suites already configured, fetches the
#      Debian source packages of the libraries the engine links and builds
#      them with emcc into build-web/deps (a library already built is
#      skipped);
#   3. builds the demo content with the native tools (build-web/native);
#   4. configures and builds the engine with emcmake (build-web/engine) and
#      lays out build-web/site: the page, the wasm module and the bundles.
# The native build and the test suite never need any of this.
#
# Options: --deps-only (stop after step 2), --no-install (skip step 1).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${TW_WEB_BUILD_DIR:-$ROOT/build-web}
DEPS=$OUT/deps
SRC=$OUT/src
JOBS=${JOBS:-2}
DEPS_ONLY=0
INSTALL=1
for arg in "$@"; do
  case "$arg" in
    --deps-only) DEPS_ONLY=1 ;;
    --no-install) INSTALL=0 ;;
    *) echo "usage: $0 [--deps-only] [--no-install]" >&2; exit 2 ;;
  esac
done

# Every dependency is built with the same flags: the engine uses threads,
# and wasm objects with and without shared memory cannot be linked together.
WEB_CFLAGS="-O2 -pthread"

log() { echo "build-web: $*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# ---- 1. tools --------------------------------------------------------------
install_tools() {
  local packages=(emscripten dpkg-dev cmake pkg-config)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# Adds deb-src entries mirroring the deb entries (same URIs, suites and
# components), once.
add_deb_src() {
  local list=/etc/apt/sources.list.d/tarrowind-web-src.sources
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src ' /etc/apt/sources.list; then
    return
  fi
  log "adding deb-src entries ($list)"
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # Only Debian's own archives: the engine's libraries come from there.
    awk 'BEGIN{RS=""; ORS="\n\n"} /URIs:[^\n]*debian/ {sub(/Types: deb/, "Types: deb-src"); print}' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb [^ ]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
    if [ -s "$tmp.list" ]; then
      $SUDO cp "$tmp.list" /etc/apt/sources.list.d/tarrowind-web-src.list
    fi
    rm -f "$tmp.list"
  fi
  if [ -s "$tmp" ]; then $SUDO cp "$tmp" "$list"; fi
  rm -f "$tmp"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

if [ "$INSTALL" = 1 ]; then
  install_tools
  add_deb_src
fi
# Debian's emcc runs JavaScript tools that need Debian's node modules, which
# a node from elsewhere does not look for by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten is packaged for Debian's python; a python manager's shim
# in front of it only adds start-up time to every compile.
export PATH=/usr/bin:$PATH
command -v emcc >/dev/null || { echo "build-web: emcc not found (run without --no-install)" >&2; exit 1; }

mkdir -p "$DEPS/lib/pkgconfig" "$DEPS/include" "$SRC"

# Unpacks a Debian source package (patches applied) into $SRC/<name>-* and
# prints the folder.
fetch_source() {
  local pkg=$1
  local dir
  dir=$(find "$SRC" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  if [ -z "$dir" ]; then
    # The newest version first; the release's own version where the mirror
    # does not carry the updated source.
    (cd "$SRC" && { apt-get source -q "$pkg" >&2 || apt-get source -q "$pkg/$(. /etc/os-release && echo "$VERSION_CODENAME")" >&2; })
    dir=$(find "$SRC" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  fi
  [ -n "$dir" ] || { echo "build-web: no source for $pkg" >&2; exit 1; }
  echo "$dir"
}

# Compiles the given C or C++ files with emcc into a static library. The
# files are split into $JOBS groups, each compiled by one emcc call in a
# folder of its own (emcc's start-up costs more than most of these files).
compile_lib() {
  local name=$1 objdir=$2
  shift 2
  local flags=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local files=("$@")
  rm -rf "$objdir"
  rm -f "$DEPS/lib/lib$name.a"
  local k
  for ((k = 0; k < JOBS; k++)); do
    local group=() i
    for ((i = k; i < ${#files[@]}; i += JOBS)); do group+=("$(realpath "${files[$i]}")"); done
    [ ${#group[@]} -gt 0 ] || continue
    mkdir -p "$objdir/$k"
    local compiler=emcc
    case "${group[0]}" in *.cpp | *.cc) compiler=em++ ;; esac
    (cd "$objdir/$k" && $compiler $WEB_CFLAGS "${flags[@]}" -c "${group[@]}") &
  done
  wait
  local built_count
  built_count=$(find "$objdir" -name '*.o' | wc -l)
  if [ "$built_count" -ne ${#files[@]} ]; then
    echo "build-web: $name: $built_count of ${#files[@]} files compiled" >&2
    exit 1
  fi
  find "$objdir" -name '*.o' -print0 | sort -z | xargs -0 emar rcs "$DEPS/lib/lib$name.a"
}

write_pc() {
  local name=$1 version=$2 libs=$3 cflags=${4:-}
  cat >"$DEPS/lib/pkgconfig/$name.pc" <<EOF
prefix=$DEPS
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $name
Description: $name built for the browser
Version: $version
Libs: -L\${libdir} $libs
Cflags: -I\${includedir} $cflags
EOF
}

built() { [ -f "$DEPS/.built-$1" ]; }
mark() { touch "$DEPS/.built-$1"; }

build_zlib() {
  built zlib && return
  log "zlib"
  local s
  s=$(fetch_source zlib)
  compile_lib z "$OUT/obj/zlib" -DHAVE_UNISTD_H -- \
    "$s"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$s/zlib.h" "$s/zconf.h" "$DEPS/include/"
  write_pc zlib 1.2.13 "-lz"
  mark zlib
}

build_libpng() {
  built libpng && return
  log "libpng"
  local s
  s=$(fetch_source libpng1.6)
  cp "$s/scripts/pnglibconf.h.prebuilt" "$s/pnglibconf.h"
  compile_lib png16 "$OUT/obj/libpng" -I"$DEPS/include" -I"$s" -DPNG_ARM_NEON_OPT=0 -- \
    "$s"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
  cp "$s/png.h" "$s/pngconf.h" "$s/pnglibconf.h" "$DEPS/include/"
  write_pc libpng 1.6 "-lpng16 -lz"
  mark libpng
}

build_ogg() {
  built ogg && return
  log "libogg"
  local s
  s=$(fetch_source libogg)
  mkdir -p "$DEPS/include/ogg"
  cat >"$DEPS/include/ogg/config_types.h" <<'EOF'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
EOF
  cp "$s/include/ogg/ogg.h" "$s/include/ogg/os_types.h" "$DEPS/include/ogg/"
  compile_lib ogg "$OUT/obj/ogg" -I"$DEPS/include" -- "$s/src/framing.c" "$s/src/bitwise.c"
  write_pc ogg 1.3 "-logg"
  mark ogg
}

build_vorbis() {
  built vorbis && return
  log "libvorbis"
  local s
  s=$(fetch_source libvorbis)
  local core=(mdct smallft block envelope window lsp lpc analysis synthesis psy info floor1 floor0 res0 mapping0
    registry codebook sharedbook lookup bitrate)
  local files=()
  for c in "${core[@]}"; do files+=("$s/lib/$c.c"); done
  compile_lib vorbis "$OUT/obj/vorbis" -I"$DEPS/include" -I"$s/include" -I"$s/lib" -w -- "${files[@]}"
  compile_lib vorbisfile "$OUT/obj/vorbisfile" -I"$DEPS/include" -I"$s/include" -I"$s/lib" -w -- "$s/lib/vorbisfile.c"
  mkdir -p "$DEPS/include/vorbis"
  cp "$s"/include/vorbis/*.h "$DEPS/include/vorbis/"
  write_pc vorbis 1.3 "-lvorbis -logg"
  write_pc vorbisfile 1.3 "-lvorbisfile -lvorbis -logg"
  mark vorbis
}

build_lua() {
  built lua && return
  log "lua5.1"
  local s
  s=$(fetch_source lua5.1)
  local core=(lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable ltm
    lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
  local files=()
  for c in "${core[@]}"; do files+=("$s/src/$c.c"); done
  # Debian's luaconf.h names its multiarch folder through a generated header.
  mkdir -p "$OUT/obj/lua-config"
  echo '#define DEB_HOST_MULTIARCH "wasm32-emscripten"' >"$OUT/obj/lua-config/lua5.1-deb-multiarch.h"
  compile_lib lua5.1 "$OUT/obj/lua" -I"$OUT/obj/lua-config" -DLUA_USE_POSIX -w -- "${files[@]}"
  cp "$s"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$s/etc/lua.hpp" "$OUT/obj/lua-config/lua5.1-deb-multiarch.h" \
    "$DEPS/include/"
  write_pc lua5.1 5.1 "-llua5.1"
  mark lua
}

build_freetype() {
  built freetype && return
  log "freetype"
  local s
  s=$(fetch_source freetype)
  rm -rf "$OUT/obj/freetype"
  emcmake cmake -S "$s" -B "$OUT/obj/freetype" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS" \
    -DCMAKE_C_FLAGS="$WEB_CFLAGS" -DBUILD_SHARED_LIBS=OFF \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$DEPS/include" -DZLIB_LIBRARY="$DEPS/lib/libz.a" \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake --build "$OUT/obj/freetype" -j"$JOBS"
  cmake --install "$OUT/obj/freetype"
  mark freetype
}

build_agg() {
  built agg && return
  log "agg"
  local s
  # Some mirrors lack this package's source files; TW_WEB_AGG_SOURCE may then
  # name an AGG 2.6 source tree (its src/ and font_freetype/ are used).
  if [ -n "${TW_WEB_AGG_SOURCE:-}" ]; then
    s=$TW_WEB_AGG_SOURCE
  elif ! s=$(fetch_source agg); then
    echo "build-web: set TW_WEB_AGG_SOURCE to an AGG 2.6 source tree" >&2
    exit 1
  fi
  local files=()
  for f in "$s"/src/*.cpp; do
    case "$(basename "$f")" in agg_gsv_text.cpp | agg_*.cpp) files+=("$f") ;; esac
  done
  compile_lib agg "$OUT/obj/agg" -I"$s/include" -w -- "${files[@]}"
  compile_lib aggfontfreetype "$OUT/obj/aggft" -I"$s/include" -I"$s/font_freetype" -I"$DEPS/include/freetype2" -w -- \
    "$s/font_freetype/agg_font_freetype.cpp"
  mkdir -p "$DEPS/include/agg2"
  cp "$s"/include/*.h "$DEPS/include/agg2/"
  cp -r "$s/include/util" "$DEPS/include/agg2/" 2>/dev/null || true
  cp "$s/font_freetype/agg_font_freetype.h" "$DEPS/include/agg2/"
  write_pc libagg 2.6 "-lagg" "-I\${includedir}/agg2"
  mark agg
}

build_sdl2() {
  built sdl2 && return
  log "SDL2"
  local s
  s=$(fetch_source libsdl2)
  # SDL ships its configuration for emscripten (include/SDL_config_emscripten.h,
  # threads on when compiled with -pthread), so the sources are compiled
  # directly: a configure step would run a few hundred compiler checks.
  local dirs=(. atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten joystick/virtual
    loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten render
    render/opengles2 render/software sensor sensor/dummy stdlib thread thread/pthread timer timer/unix
    video video/emscripten video/yuv2rgb)
  local files=()
  for d in "${dirs[@]}"; do
    for f in "$s/src/$d"/*.c; do files+=("$f"); done
  done
  compile_lib SDL2 "$OUT/obj/sdl2" -I"$s/include" -I"$s/src" -w -- "${files[@]}"
  mkdir -p "$DEPS/include/SDL2"
  cp "$s"/include/*.h "$DEPS/include/SDL2/"
  write_pc sdl2 2.26.5 "-lSDL2" "-I\${includedir}/SDL2 -D_REENTRANT"
  mark sdl2
}

# ---- 2. dependencies ---------------------------------------------------------
build_zlib
build_libpng
build_ogg
build_vorbis
build_lua
build_freetype
build_agg
build_sdl2
log "dependencies ready in $DEPS"
[ "$DEPS_ONLY" = 1 ] && exit 0

# The GL declarations the graphics device is written against (constants and
# function pointer types only; the functions themselves come from the
# browser's WebGL 2 through emcc's GL library).
mkdir -p "$DEPS/include/GL"
cp /usr/include/GL/glcorearb.h "$DEPS/include/GL/"
# RapidXml is headers only: Debian's package (the native build's) serves as is.
cp -r /usr/include/rapidxml "$DEPS/include/"

# ---- 3. content, built by the native tools -----------------------------------
NATIVE=$OUT/native
log "demo content (native tools in $NATIVE)"
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${LAUNCHER[@]}" \
  -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build "$NATIVE" -j"$JOBS" --target tw_content_text tw_content_game

# ---- 4. the engine -------------------------------------------------------------
ENGINE=$OUT/engine
log "engine (emcmake in $ENGINE)"
# emcmake points pkg-config at emscripten's own folder; EM_PKG_CONFIG_PATH
# adds ours. The toolchain only searches emscripten's folder for libraries
# and headers unless told to search the given paths as well.
export EM_PKG_CONFIG_PATH=$DEPS/lib/pkgconfig
emcmake cmake -S "$ROOT" -B "$ENGINE" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$WEB_CFLAGS" -DCMAKE_CXX_FLAGS="$WEB_CFLAGS" \
  -DCMAKE_PREFIX_PATH="$DEPS" -DCMAKE_EXE_LINKER_FLAGS="-L$DEPS/lib" \
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH \
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH \
  -DZLIB_INCLUDE_DIR="$DEPS/include" -DZLIB_LIBRARY="$DEPS/lib/libz.a" \
  -DTW_AGG_FONT_LIB="$DEPS/lib/libaggfontfreetype.a" \
  -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF \
  -DTW_WEB_CONTENT_DIR="$NATIVE/game" >/dev/null
cmake --build "$ENGINE" -j"$JOBS" --target tarrowind

# ---- the site -------------------------------------------------------------------
SITE=$OUT/site
rm -rf "$SITE"
mkdir -p "$SITE"
BIN=$ENGINE/game/bin
cp "$BIN/tarrowind.html" "$SITE/index.html"
for f in tarrowind.js tarrowind.wasm tarrowind.data tarrowind.worker.js; do
  cp "$BIN/$f" "$SITE/"
done
log "page in $SITE:"
for f in "$SITE"/*; do
  printf '  %-22s %9d bytes, %9d gzip\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done
total=0
for f in "$SITE"/*; do total=$((total + $(gzip -9c "$f" | wc -c))); done
log "download size (gzip): $total bytes"
