#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, builds the Debian package and checks it with lintian, builds it again to compare,
# tries upgrades with it in throwaway dpkg roots, then runs each fuzz harness briefly over its
# corpus. At its end it prints how long each stage took, also when one fails.
#
# Stages that need nothing of each other run side by side, so that the machine's cores are busy
# while the suite's tests wait on programs, servers and displays: the package builds, the format
# check and the fuzz build run in the background at a low priority (the tests keep the
# processor they ask for) and write to logs in build/test-logs/; a failed one prints its log and
# fails the run.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup-deps.sh

JOBS=$(nproc)
BUILD=build/test
FUZZ=build/fuzz
LOGS=$PWD/build/test-logs
rm -rf "$LOGS"
mkdir -p "$LOGS"
export LOGS

# Stage times: each stage leaves "<name> <status> <start> <end> <CPU seconds>" in $LOGS/times,
# the CPU being that of every process the stage waited for (user and system, from "times", which
# must run in the stage's own shell: a forked one starts its count anew).
now() { date +%s.%N; }
cpu_seconds() {
  sed -n 2p "$1" | tr , . | awk '{
    n = 0
    for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
    printf "%.0f", n
  }'
}
# Runs "$@" as the stage $1, which ends at its first failing command, and notes its time.
stage() {
  local name=$1 start status
  shift
  start=$(now)
  set +e
  # A subshell of its own, so that "times" counts only this stage's processes.
  (
    trap 'times >"$LOGS/$name.times"' EXIT
    set -euo pipefail
    "$@"
  )
  status=$?
  set -e
  echo "$name $status $start $(now) $(cpu_seconds "$LOGS/$name.times")" >>"$LOGS/times"
  return $status
}
export -f now cpu_seconds stage

# Background stages: each in a session of its own (so that the run can end it with everything
# it started), at a low priority, its output in its log.
declare -A BACKGROUND=()
background() {
  local name=$1
  shift
  nice -n 10 setsid bash -c 'stage "$@"' stage "$name" "$@" >"$LOGS/$name.log" 2>&1 </dev/null &
  BACKGROUND[$name]=$!
}
# Waits for a background stage; if it failed, prints its log and fails the run.
finish() {
  local name=$1 status=0
  wait "${BACKGROUND[$name]}" || status=$?
  unset "BACKGROUND[$name]"
  if [ $status -ne 0 ]; then
    echo "== $name failed ($status); the end of its log, $LOGS/$name.log:"
    tail -n 200 "$LOGS/$name.log"
    return $status
  fi
  echo "== $name: $(tail -n 1 "$LOGS/$name.log")"
}

report() {
  local status=$? pid
  # The session, or the process itself if it has not made its session yet.
  for pid in "${BACKGROUND[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ -s "$LOGS/times" ]; then
    echo
    echo "Stage times (wall and CPU seconds, from the start of the run):"
    awk -v t0="$T0" '{
      printf "  %-16s %6.0f s wall  %6s s CPU   %4.0f..%-4.0f %s\n", $1, $4 - $3, $5, $3 - t0,
        $4 - t0, ($2 == 0 ? "" : "FAILED (" $2 ")")
    }' "$LOGS/times"
    awk -v t0="$T0" -v t1="$(now)" 'BEGIN { printf "  %-16s %6.0f s wall\n", "whole run", t1 - t0 }'
  fi
  exit $status
}
T0=$(now)
trap report EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The layout of every C++ file is what .clang-format makes of it (the layering check runs in ctest).
background format ./scripts/check-format.sh

# The Debian package, built from the release program, as the distribution checks packages: no
# tag down to the pedantic ones (dist/trovmanager.lintian-overrides gives the reason for each
# tag it lets pass). The same commit gives the same package: a second full build, from scratch
# and from a copy of this tree in another folder (as the distribution builds in folders of its
# own), must match it byte for byte. It shows what a re-run in the same build folder cannot: a
# compiler output or a path that differs from build to build. The copy builds only what goes into
# the package.
package_stages() {
  local deb second_deb package_tmp
  deb=$(./scripts/package.sh | tail -n 1)
  echo "$deb" >"$LOGS/deb"
  # lintian leaves a cache file in TMPDIR: it gets a folder of its own that goes afterwards.
  package_tmp=$(mktemp -d)
  TMPDIR=$package_tmp lintian -I --pedantic --fail-on error,warning,info,pedantic \
    --tag-display-limit 0 "$deb"
  mkdir "$package_tmp/another-tree"
  # (git trusts this tree for the listing: root tests a clone an ordinary user owns.)
  git -c safe.directory="$(pwd -P)" ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$package_tmp/another-tree"
  # The copy has no git history: it is given what the first build took from git.
  second_deb=$(
    . ./scripts/build-version.sh
    SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH TROV_BUILD_NUMBER=$TROV_BUILD_NUMBER \
      TROV_BUILD_COMMIT=$TROV_BUILD_COMMIT TROV_PACKAGE_ONLY=1 \
      "$package_tmp/another-tree/scripts/package.sh" | tail -n 1
  )
  ./scripts/check-package.sh "$deb" "$second_deb"
  rm -rf "$package_tmp"
}
export -f package_stages
background package package_stages

# Fuzz harnesses, built with the release's own clang that scripts/setup-deps.sh installs (as
# clang++), and only they and what they link. No -Werror here: the harnesses
# build with whichever clang is installed, whose warnings are not those of the g++ the other
# builds are held to (none today; a new one shows in the log).
CLANGXX=$(command -v clang++ || true)
fuzz_build() {
  cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROV_FUZZ=ON \
    -DCMAKE_CXX_COMPILER="$CLANGXX"
  cmake --build "$FUZZ" -j "$JOBS" --target fuzz_harnesses
}
export -f fuzz_build
export FUZZ JOBS CLANGXX
if [ -n "$CLANGXX" ]; then
  background fuzz-build fuzz_build
fi

# The sanitizer build of everything. Warnings are errors here: the program builds without one,
# and a new one fails the run. Line tables are all the debug information it carries: the
# sanitizers' reports name every frame's file and line from them, and the build and each of the
# thousand test programs' starts are quicker without the rest.
sanitizer_build() {
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DTROV_SANITIZE=ON -DTROV_WERROR=ON
  cmake --build "$BUILD" -j "$JOBS"
}
stage sanitizer-build sanitizer_build

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
stage ctest ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600

finish format
finish package
# Unattended upgrades from the earlier packages and to a later build keep the administrator's
# settings and ask nothing.
stage check-upgrade ./scripts/check-upgrade.sh "$(cat "$LOGS/deb")" "$BUILD/tools/trov-readini"

# Each fuzz harness a few seconds over its corpus, as many at once as there are cores.
fuzz_harness() {
  local harness=$1 name corpus work
  name=$(basename "$harness")
  corpus=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  if ! "$harness" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" 2>"$work.log"; then
    cat "$work.log"
    echo "fuzz harness $name failed"
    rm -rf "$work" "$work.log"
    return 1
  fi
  echo "== $name (${FUZZ_SECONDS}s)"
  rm -rf "$work" "$work.log"
}
fuzz_run() {
  local harness
  for harness in "$FUZZ"/fuzz/fuzz_*; do
    [ -x "$harness" ] && printf '%s\0' "$harness"
  done | xargs -0 -r -n 1 -P "$JOBS" bash -c 'fuzz_harness "$1"' fuzz_harness
}
export -f fuzz_harness fuzz_run
export FUZZ_SECONDS=${FUZZ_SECONDS:-5}
if [ -n "$CLANGXX" ]; then
  finish fuzz-build
  stage fuzz-run fuzz_run
fi
echo "All tests and fuzz harnesses passed."
