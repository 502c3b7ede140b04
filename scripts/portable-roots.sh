#!/usr/bin/env bash
# Makes the bare Debian roots that the portable player is tried in: minbase plus
# the X client library, fontconfig and one font — what any desktop has — and the
# Wayland client library. Nothing of Qt, SDL or fluidsynth.
#   portable-roots.sh RELEASE...   prints one root directory per release, in order
# Roots are kept in $QUILLANE_ROOTS (default /var/cache/quillane-roots), named by the
# release and the package list, so later runs on the same machine reuse them; a root
# is made in a temporary directory and renamed into place when whole. Missing roots
# are made side by side (the time goes into downloading and unpacking).
set -euo pipefail
packages=libx11-6,libxcb1,libwayland-client0,fontconfig,fonts-dejavu-core
store=${QUILLANE_ROOTS:-/var/cache/quillane-roots}
mkdir -p "$store"
key=$(printf '%s' "$packages" | sha256sum | cut -c1-12)

make_root() {
  local release=$1 root=$2 temp
  temp=$(mktemp -d "$store/.make-$release-XXXXXX")
  chmod 755 "$temp" # the root directory of the system it becomes
  if ! debootstrap --variant=minbase --include="$packages" "$release" "$temp" http://deb.debian.org/debian \
      >"$temp.log" 2>&1; then
    echo "debootstrap $release failed; its log:" >&2
    tail -20 "$temp.log" >&2
    rm -rf "$temp" "$temp.log"
    return 1
  fi
  # Downloaded packages are not needed once installed.
  rm -rf "$temp"/var/cache/apt/archives/*.deb "$temp.log"
  # The user the album runs as, as on a desktop.
  chroot "$temp" useradd -m -u 1000 viewer
  mv -T "$temp" "$root" 2>/dev/null || rm -rf "$temp" # another run made it first
}

pids=()
for release in "$@"; do
  root="$store/$release-$key"
  if [ ! -d "$root" ]; then
    make_root "$release" "$root" &
    pids+=($!)
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid"
done
for release in "$@"; do
  echo "$store/$release-$key"
done
