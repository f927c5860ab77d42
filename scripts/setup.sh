#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the window need.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config \
  libsdl2-dev libpng-dev zlib1g-dev console-setup-linux \
  libgtest-dev libgmock-dev googletest libbenchmark-dev libfftw3-dev \
  portaudio19-dev libsoxr-dev libasound2-dev
