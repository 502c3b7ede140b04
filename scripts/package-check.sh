#!/usr/bin/env bash
# Builds the Debian package from a plain release build and checks it: the files it
# carries, the runtime packages it declares, a stripped player, the portable player
# whole (its bundle compressed hard here), and — when run as root on a Debian machine —
# that it installs with apt-get and that an album made by the installed quillane-album
# opens in the installed player.
# QUILLANE_PACKAGE_INSTALL=0 skips the install step.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-pkg
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUILLANE_BENCH=OFF \
  -DQUILLANE_BUNDLE_LEVEL=19 >/dev/null
targets=(quillane-player quillane_man quillane_player_portable)
[ -f tools/quillane-album/CMakeLists.txt ] && targets+=(quillane-album)
[ -f maker/CMakeLists.txt ] && targets+=(quillane-maker)
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null
rm -f "$build"/quillane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quillane_*.deb)
echo "package: $deb"

fail() { echo "package check FAILED: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
has_tool=0
[ -x "$build/bin/quillane-album" ] && has_tool=1
for f in ./usr/bin/quillane-player ./usr/lib/quillane/quillane-player-portable ./usr/share/man/man1/quillane-album.1.gz \
         ./usr/share/doc/quillane/caption-font-copyright; do
  grep -q " $f\$" <<<"$contents" || fail "missing $f"
done
if [ $has_tool = 1 ]; then
  for f in ./usr/bin/quillane-album ./usr/lib/quillane/quillane-album-full; do
    grep -q " $f\$" <<<"$contents" || fail "missing $f"
  done
fi
if [ -x "$build/bin/quillane-maker" ]; then
  for f in ./usr/bin/quillane-maker ./usr/share/applications/quillane-maker.desktop \
           ./usr/share/icons/hicolor/scalable/apps/quillane-maker.svg ./usr/share/man/man1/quillane-maker.1.gz; do
    grep -q " $f\$" <<<"$contents" || fail "missing $f"
  done
fi

depends=$(dpkg-deb -f "$deb" Depends)
# libsdl2-mixer-2.0-0, libfluidsynth3 and libasound2 are opened with dlopen, out of
# dpkg-shlibdeps' sight: only the declared list keeps them.
for p in libqt6widgets6 libqt6gui6 libqt6dbus6 libsdl2-mixer-2.0-0 libfluidsynth3 timgm6mb-soundfont \
         libasound2 libjpeg62-turbo libturbojpeg0 libavcodec59 libavformat59 libswscale6 libswresample4 \
         qt6-wayland; do
  grep -Eq "(^|, )$p( |,|\$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
file "$unpacked/usr/bin/quillane-player" | grep -q ', stripped' || fail "the packaged player is not stripped"
# The music libraries load some fifty more: the player opens them once music starts,
# after its first photo, never the dynamic loader before main().
needed=$(readelf -d "$unpacked/usr/bin/quillane-player" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in libSDL2_mixer-2.0.so.0 libSDL2-2.0.so.0 libfluidsynth.so.3 libasound.so.2; do
  if grep -qx "$lib" <<<"$needed"; then fail "the packaged player needs $lib at start-up"; fi
done
if [ $has_tool = 1 ]; then
  for f in usr/bin/quillane-album usr/lib/quillane/quillane-album-full; do
    file "$unpacked/$f" | grep -q ', stripped' || fail "the packaged $f is not stripped"
  done
fi
# Stripping would have cut the bundle (and any album) off the portable player.
cmp -s "$unpacked/usr/lib/quillane/quillane-player-portable" "$build/bin/quillane-player-portable" ||
  fail "the packaged portable player differs from the built one (stripped?)"
man -l "$unpacked/usr/share/man/man1/quillane-album.1.gz" >/dev/null 2>&1 || fail "the manual page does not format"

if [ "${QUILLANE_PACKAGE_INSTALL:-1}" = 1 ] && [ "$(id -u)" -eq 0 ] && [ $has_tool = 1 ]; then
  installed_before=0
  dpkg-query -W -f='${Status}' quillane 2>/dev/null | grep -q "install ok installed" && installed_before=1
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null
  cleanup_pkg() { [ $installed_before = 1 ] || apt-get remove -y -qq quillane >/dev/null; rm -rf "$unpacked"; }
  trap cleanup_pkg EXIT
  [ -x /usr/bin/quillane-player ] && [ -x /usr/bin/quillane-album ] || fail "apt-get install left no programs"
  # Everything but fit runs in /usr/lib/quillane/quillane-album-full, which quillane-album must find.
  commands=$(/usr/bin/quillane-album --help) && grep -q "^  video " <<<"$commands" \
    || fail "the installed quillane-album --help does not list the commands"
  work="$unpacked/album"
  mkdir -p "$work"
  convert -size 64x48 gradient:red-blue "$work/a.jpg"
  convert -size 48x64 gradient:green-yellow "$work/b.jpg"
  /usr/bin/quillane-album create -o "$work/demo" --title "Installed" --interval 500 "$work/a.jpg" "$work/b.jpg"
  /usr/bin/quillane-album info "$work/demo" --json | grep -q '"photo_count": *2' || fail "the installed tool wrote a wrong album"
  /usr/bin/quillane-album fit "$work/a.jpg" 32 32 "$work/a.png" >/dev/null && [ -s "$work/a.png" ] \
    || fail "the installed tool cannot fit a photo"
  /usr/bin/quillane-album video "$work/demo" "$work/demo.mp4" --seed 1 >/dev/null 2>&1 && [ -s "$work/demo.mp4" ] \
    || fail "the installed tool cannot export a video"
  # A working album keeps playing until it is closed; one without an album ends at once.
  set +e
  XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy timeout 4 "$work/demo" >/dev/null 2>&1
  rc=$?
  set -e
  [ $rc = 124 ] || fail "the album made from the installed tool did not play (exit $rc)"
  echo "package installed with apt-get; an album made by the installed tool plays"
fi
echo "package check passed"
