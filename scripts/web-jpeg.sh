#!/usr/bin/env bash
# Builds libjpeg-turbo for WebAssembly from Debian's source package (the same release as
# the native library, so the web engine decodes a photo to the same pixels), leaving
# PREFIX/include and PREFIX/lib/libjpeg.a. The build runs this only while PREFIX has no
# library, so a rebuild reuses it; the source is fetched only when WORK has none.
#   web-jpeg.sh WORK PREFIX
set -euo pipefail
work=$1
prefix=$2
mkdir -p "$work"
cd "$work"
src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
if [ -z "$src" ]; then
  # Needs a deb-src entry (scripts/deps.sh adds one).
  apt-get source -qq libjpeg-turbo >/dev/null
  src=$(find . -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
fi
# emcc runs its tools under the machine's node, which does not look where Debian keeps
# their modules. Without SIMD (no wasm SIMD here) the library's plain C path runs, whose
# results its own tests check equal to the SIMD ones; the two sizes spare a type check
# that fails under emscripten.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$src" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 -DENABLE_SHARED=0 \
  -DWITH_TURBOJPEG=0 -DSIZE_T=4 -DUNSIGNED_LONG=4 >/dev/null
cmake --build build --target jpeg-static
mkdir -p "$prefix/include" "$prefix/lib"
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" build/jconfig.h "$prefix/include/"
cp build/libjpeg.a "$prefix/lib/libjpeg.a.part"
mv "$prefix/lib/libjpeg.a.part" "$prefix/lib/libjpeg.a"
