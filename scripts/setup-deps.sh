#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks, fuzzing and the package
# (scripts/package.sh and its checks) need.
# Idempotent: runs apt-get only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  xvfb xauth imagemagick poppler-utils fonts-dejavu-core fonts-liberation2
  python3 python3-pyftpdlib vsftpd curl
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql postgresql
  libxml2-utils xdotool strace
  qt6-svg-dev qt6-wayland dpkg-dev desktop-file-utils appstream man-db lintian
  shared-mime-info libglib2.0-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
