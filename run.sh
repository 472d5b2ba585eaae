#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROV_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target TROVManager

exec "$BUILD/app/TROVManager" "$@"
