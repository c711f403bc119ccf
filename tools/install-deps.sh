#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing.
# python3 (standard library only) generates the sample world into the game folder.
set -euo pipefail

packages=(g++ clang cmake ninja-build make python3 libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libpng-dev libsquish-dev
          python3-pil python3-numpy python3-scipy sox imagemagick ffmpeg pkg-config
          fonts-dejavu-core)

# OpenGL through libepoxy, with EGL on Mesa (software rasteriser) for offscreen drawing and tests.
packages+=(libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri)

# Sound output (SDL2) and decoding of streamed music and movies (libav*).
packages+=(libavformat-dev libavcodec-dev libavutil-dev libswresample-dev)
# Movie frames converted to RGB rows for the texture renderer.
packages+=(libswscale-dev)

# The SDL window back end, and Xvfb for its tests on an X server of their own.
packages+=(libsdl2-dev xvfb xauth)
# The end-to-end playthrough types its keys into the game window on Xvfb.
packages+=(xdotool)

# The mesh-optimisation library: its unstripifier decodes the stripifier's output in the
# tests, and its stripifier is the benchmark's anchor.
packages+=(libmeshoptimizer-dev)

# The state machine's reference dispatcher generates its state tables with hypothesis.
packages+=(python3-hypothesis)
# Independent references for the collision shapes: FCL (sphere pairs, and the narrow-phase
# benchmark's anchor) and CGAL (ray-triangle tests).
packages+=(libfcl-dev libcgal-dev)
# Bullet (convex hulls, ray tests and convex sweeps: the cylinder and hull references and the
# narrow-phase benchmark's second anchor) and qhull's qhalf (hull vertices from plane sets).
packages+=(libbullet-dev qhull-bin)

# Direct3D 8 constants are checked against mingw-w64's d3d8types.h (read by a test script only).
packages+=(mingw-w64-common)
# Independent references for paths and their followers: shapely's line distances and
# projections, transforms3d's Euler matrices.
packages+=(python3-shapely python3-transforms3d)
# The relaunch test watches the program start itself again (execve calls).
packages+=(strace)
# The save files' checksum is checked against crcmod's.
packages+=(python3-crcmod)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Another apt-get or dpkg (an unattended upgrade, another build's install) may hold the
# package manager's lock: wait for it rather than fail at once, and say so.
LOCK_WAIT_SECONDS=${QUARNEL_APT_LOCK_WAIT:-600}
lock_held() {
  command -v fuser >/dev/null 2>&1 || return 1
  $SUDO fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock >/dev/null 2>&1
}
if lock_held; then
  echo "install-deps: another package manager holds the dpkg/apt lock; waiting up to ${LOCK_WAIT_SECONDS} s for it"
fi
apt_get() {
  if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT_SECONDS" "$@"; then
    if lock_held; then
      echo "install-deps: could not get the dpkg/apt lock within ${LOCK_WAIT_SECONDS} s (another apt-get or dpkg still runs); try again when it has finished" >&2
    else
      echo "install-deps: apt-get $1 failed; the packages above are still missing" >&2
    fi
    exit 1
  fi
}
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
