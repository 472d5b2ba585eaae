#!/usr/bin/env bash
# Stands in for a gauge, so that the Gauge menu can be tried without one: starts the fake gauge
# (tests/gauge/fake_gauge.py, an FTP server that behaves as the gauge's) over a folder of gauge
# files, and writes a USB device tree in which a gauge at 127.0.0.1 is attached. Then runs the
# program given after "--" with that tree, or prints how to start it, and keeps the gauge up
# until Ctrl+C (or until the program ends).
#
# usage: scripts/fake-gauge.sh [-d FOLDER] [-p PORT] [-w UPGRADE_PASSWORD] [-- PROGRAM [ARGS...]]
#   -d  where the gauge's files and the device tree go (default: a new temporary folder). The
#       gauge's folders are FOLDER/gauge/Storage Card/TROV/{jobs,Panels,cal,Settings}; job files
#       put there can be imported, exported files land there, an upgrade lands in
#       FOLDER/gauge/vek/Upgrade.
#   -p  the gauge's FTP port (default 8021, the program's own default; another port needs
#       "Port" and "UpgradePort" in the "Ftp Client" section of the program's TROVMgr.ini)
#   -w  the password of the gauge's upgrade account (default: empty). The program sends an
#       upgrade only with a password set ("UpgradePassword" in TROVMgr.ini, or the build's
#       default): give the same one here.
# With a sample-data generator built (build/*/tools/trov-samplegen), the gauge starts with three
# demonstration jobs. Needs python3 with pyftpdlib (Debian: python3-pyftpdlib).
#
# example: scripts/fake-gauge.sh -- build/release/app/TROVManager
set -euo pipefail
ROOT_DIR="$(cd "$(dirname "$0")/.." && pwd)"

FOLDER=""
PORT=8021
UPGRADE_PASSWORD=""
while getopts "d:p:w:h" opt; do
  case "$opt" in
    d) FOLDER="$OPTARG" ;;
    p) PORT="$OPTARG" ;;
    w) UPGRADE_PASSWORD="$OPTARG" ;;
    *) sed -n '2,25p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift

if [ -z "$FOLDER" ]; then
  FOLDER="$(mktemp -d "${TMPDIR:-/tmp}/trov-fake-gauge-XXXXXX")"
fi
mkdir -p "$FOLDER/gauge/Storage Card/TROV/jobs"

# The device tree: one gauge whose product string carries its address.
SYSFS="$FOLDER/usb"
mkdir -p "$SYSFS/1-1"
printf '2301\n' > "$SYSFS/1-1/idVendor"
printf '1000\n' > "$SYSFS/1-1/idProduct"
printf '1\n' > "$SYSFS/1-1/bConfigurationValue"
printf 'uTROV-TS_127.0.0.1/fake\n' > "$SYSFS/1-1/product"

SAMPLEGEN="$(ls "$ROOT_DIR"/build/*/tools/trov-samplegen 2>/dev/null | head -n 1 || true)"
JOBS="$FOLDER/gauge/Storage Card/TROV/jobs"
if [ -n "$SAMPLEGEN" ] && [ -z "$(ls -A "$JOBS")" ]; then
  for i in 1 2 3; do
    "$SAMPLEGEN" -seed "$i" -records 12 -layers 3,4 -job "$JOBS/RUN$i.WV3" >/dev/null || true
  done
  rm -f "$JOBS"/*.answers.txt
fi

# The system's Python carries the Debian package; another python3 first on PATH may not.
PYTHON=python3
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null && PYTHON=/usr/bin/python3
"$PYTHON" "$ROOT_DIR/tests/gauge/fake_gauge.py" "$FOLDER/gauge" --port "$PORT" \
  --vek-password "$UPGRADE_PASSWORD" > "$FOLDER/fake-gauge.out" 2> "$FOLDER/fake-gauge.err" &
GAUGE_PID=$!
trap 'kill "$GAUGE_PID" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q '^PORT ' "$FOLDER/fake-gauge.out" 2>/dev/null && break
  if ! kill -0 "$GAUGE_PID" 2>/dev/null; then
    echo "fake-gauge.sh: the fake gauge did not start:" >&2
    cat "$FOLDER/fake-gauge.err" >&2
    exit 1
  fi
  sleep 0.1
done

echo "Fake gauge on 127.0.0.1:$PORT, files in $FOLDER/gauge"
if [ $# -gt 0 ]; then
  TROV_USB_SYSFS_ROOT="$SYSFS" "$@"
else
  echo "Start the program with:  TROV_USB_SYSFS_ROOT='$SYSFS' <path>/TROVManager"
  echo "Ctrl+C stops the fake gauge."
  wait "$GAUGE_PID"
fi
