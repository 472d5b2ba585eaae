#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it. On the first run it also
# puts a demonstration job and its calibration into the data folder.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup-deps.sh

BUILD=build/release
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTROV_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)" --target TROVManager

DATA="$HOME/TROVData"
DEMO_ARGS=()
[ -e "$DATA/Jobs/Demo.wv3" ] || DEMO_ARGS+=(-job "$DATA/Jobs/Demo.wv3")
[ -e "$DATA/Cal/Demo.ca2" ] || DEMO_ARGS+=(-cal "$DATA/Cal/Demo.ca2")
if [ ${#DEMO_ARGS[@]} -gt 0 ]; then
  cmake --build "$BUILD" -j "$(nproc)" --target trov-samplegen
  "$BUILD/tools/trov-samplegen" -seed 1 -records 24 -layers 3,4,5 "${DEMO_ARGS[@]}" \
    || echo "run.sh: could not create the demonstration files in $DATA" >&2
fi

# Started without arguments, the program opens the demonstration job.
if [ $# -eq 0 ] && [ -e "$DATA/Jobs/Demo.wv3" ]; then
  set -- "$DATA/Jobs/Demo.wv3"
fi

exec "$BUILD/app/TROVManager" "$@"
