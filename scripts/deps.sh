#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; only what is
# missing, so it is cheap to run every time.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-wayland
  libzstd-dev icu-devtools debootstrap weston pulseaudio pulseaudio-utils libpulse0
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev
  libheif-dev libwebp-dev libtiff-dev liblcms2-dev
  libheif-examples webp libavif-bin libtiff-tools
  libsdl2-mixer-dev libfluidsynth-dev fluidsynth timgm6mb-soundfont
  libasound2-dev
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-utils libx11-dev libxcb1-dev
  fonts-dejavu-core libharfbuzz-dev libfreetype-dev
  clang libclang-rt-14-dev
  dpkg-dev file binutils
  dbus-daemon man-db python3
  # The web page's engine (WebAssembly) and its tests under node: about 40 s to install
  # beside the clang that is here already.
  emscripten nodejs
  # The web page's test: the exported page in headless Chromium, driven by Selenium.
  chromium chromium-driver python3-selenium
)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# The web engine decodes JPEG with libjpeg-turbo built for WebAssembly from Debian's
# source package; `apt-get source` needs a deb-src entry for the same archive.
need_update=0
if ! grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
  . /etc/os-release
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$VERSION_CODENAME" | $SUDO tee /etc/apt/sources.list.d/quillane-deb-src.sources >/dev/null
  need_update=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" -eq 1 ]; then
  $SUDO apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
