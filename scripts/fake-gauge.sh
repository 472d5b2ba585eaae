#!/usr/bin/env bash
# Stands in for a gauge, so that the Gauge menu can be tried without one. The usage text below
# says how; `scripts/fake-gauge.sh -h` prints it.
set -euo pipefail
ROOT_DIR="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  cat <<'EOF'
usage: scripts/fake-gauge.sh [-d FOLDER] [-p PORT] [-w UPGRADE_PASSWORD] [-- PROGRAM [ARGS...]]
       scripts/fake-gauge.sh -h

Stands in for a gauge, so that the Gauge menu can be tried without one: starts the fake gauge
(tests/gauge/fake_gauge.py, an FTP server that behaves as the gauge's) over a folder of gauge
files, and writes a USB device tree in which a gauge at 127.0.0.1 is attached. Then runs PROGRAM
with that tree, or prints how to start the program, and keeps the gauge up until Ctrl+C (or
until PROGRAM ends).

  -d  where the gauge's files and the device tree go; the folder stays when the script ends.
      Without -d they go to a new temporary folder, which is removed when the script ends.
      The gauge's folders are FOLDER/gauge/Storage Card/TROV/{jobs,Panels,cal,Settings}: job
      files put there can be imported, exported files land there, an upgrade lands in
      FOLDER/gauge/vek/Upgrade.
  -p  the gauge's FTP port (default 8021, the program's own default; another port needs "Port"
      and "UpgradePort" in the "Ftp Client" section of the program's TROVMgr.ini)
  -w  the password of the gauge's upgrade account (default: empty). The program sends an
      upgrade only with a password set ("UpgradePassword" in TROVMgr.ini, or the build's
      default): give the same one here.
  -h  prints this text.

With a sample-data generator built (the first build/*/tools/trov-samplegen, or the one the
environment variable TROV_SAMPLEGEN names), the gauge starts with three demonstration jobs and
a calibration-record database (Settings/CalRecords.blob, two records of 3 and 4 layers) for
Gauge > Cal Records; jobs and a database already in the folder are kept. The demonstration
calibration ./run.sh makes (~/TROVData/Cal/Demo.ca2) holds the same two records and one more
that can be added to the gauge.

File names that make the gauge misbehave, to try how the program copes:
  *hang_*       a command naming it gets no answer at all
  stall_*       its download answers and then sends nothing
  drop_*        its download starts, then every connection drops
  short_*       its download sends the first half of the file as if it were whole
  refuse_*      its upload is refused
  evil.marker   the folder holding it also lists "../x.wv3" and "a\b.wv3"

Needs python3 with pyftpdlib (Debian: python3-pyftpdlib).

example: scripts/fake-gauge.sh -- build/release/app/TROVManager
EOF
}

FOLDER=""
PORT=8021
UPGRADE_PASSWORD=""
while getopts ":d:p:w:h" opt; do
  case "$opt" in
    d) FOLDER="$OPTARG" ;;
    p) PORT="$OPTARG" ;;
    w) UPGRADE_PASSWORD="$OPTARG" ;;
    h) usage; exit 0 ;;
    :) echo "fake-gauge.sh: -$OPTARG needs a value" >&2; usage >&2; exit 2 ;;
    *) echo "fake-gauge.sh: unknown option -$OPTARG" >&2; usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift

# What the script started or made goes when it ends, however it ends; a folder given with -d
# stays, since it is the user's.
GAUGE_PID=""
TEMP_FOLDER=""
cleanup() {
  if [ -n "$GAUGE_PID" ]; then
    kill "$GAUGE_PID" 2>/dev/null || true
    wait "$GAUGE_PID" 2>/dev/null || true
  fi
  if [ -n "$TEMP_FOLDER" ]; then
    rm -rf -- "$TEMP_FOLDER"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "$FOLDER" ]; then
  FOLDER="$(mktemp -d "${TMPDIR:-/tmp}/trov-fake-gauge-XXXXXX")"
  TEMP_FOLDER="$FOLDER"
fi
TROV="$FOLDER/gauge/Storage Card/TROV"
mkdir -p "$TROV/jobs" "$TROV/Settings"

# The device tree: one gauge whose product string carries its address.
SYSFS="$FOLDER/usb"
mkdir -p "$SYSFS/1-1"
printf '2301\n' > "$SYSFS/1-1/idVendor"
printf '1000\n' > "$SYSFS/1-1/idProduct"
printf '1\n' > "$SYSFS/1-1/bConfigurationValue"
printf 'uTROV-TS_127.0.0.1/fake\n' > "$SYSFS/1-1/product"

SAMPLEGEN="${TROV_SAMPLEGEN:-$(ls "$ROOT_DIR"/build/*/tools/trov-samplegen 2>/dev/null | head -n 1 || true)}"
if [ -n "$SAMPLEGEN" ] && [ -z "$(ls -A "$TROV/jobs")" ]; then
  for i in 1 2 3; do
    "$SAMPLEGEN" -seed "$i" -records 12 -layers 3,4 -job "$TROV/jobs/RUN$i.WV3" >/dev/null || true
  done
  rm -f "$TROV/jobs"/*.answers.txt
fi
# The demonstration calibration's records of 3 and 4 layers: with that calibration chosen
# (run.sh's Demo.ca2: 3, 4 and 5 layers), two records pair with the gauge's and one can be added.
if [ -n "$SAMPLEGEN" ] && [ ! -e "$TROV/Settings/CalRecords.blob" ]; then
  "$SAMPLEGEN" -seed 1 -layers 3,4 -calrecords "$TROV/Settings/CalRecords.blob" >/dev/null || true
fi

# The system's Python carries the Debian package; another python3 first on PATH may not.
PYTHON=python3
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null && PYTHON=/usr/bin/python3
"$PYTHON" "$ROOT_DIR/tests/gauge/fake_gauge.py" "$FOLDER/gauge" --port "$PORT" \
  --vek-password "$UPGRADE_PASSWORD" > "$FOLDER/fake-gauge.out" 2> "$FOLDER/fake-gauge.err" &
GAUGE_PID=$!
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
