#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs
# every test, builds the Debian package and checks it with lintian, builds it again to compare,
# tries upgrades with it in throwaway dpkg roots, then runs each fuzz harness briefly over its
# corpus.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup-deps.sh

JOBS=$(nproc)
BUILD=build/test
# Warnings are errors here: the program builds without one, and a new one fails the run.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTROV_SANITIZE=ON -DTROV_WERROR=ON
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600

# The layout of every C++ file is what .clang-format makes of it (the layering check runs in ctest).
./scripts/check-format.sh

# The Debian package, built from the release program, as the distribution checks packages: no
# tag down to the pedantic ones (dist/trovmanager.lintian-overrides gives the reason for each
# tag it lets pass).
DEB=$(./scripts/package.sh | tail -n 1)
# lintian leaves a cache file in TMPDIR: it gets a folder of its own that goes afterwards.
PACKAGE_TMP=$(mktemp -d)
TMPDIR=$PACKAGE_TMP lintian -I --pedantic --fail-on error,warning,info,pedantic \
  --tag-display-limit 0 "$DEB"
# The same commit gives the same package: a second full build, from a copy of this tree in
# another folder (as the distribution builds in folders of its own), must match it byte for byte.
# It costs one release build more, a few minutes, and shows what a re-run in the same build
# folder cannot: a compiler output or a path that differs from build to build.
mkdir "$PACKAGE_TMP/another-tree"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$PACKAGE_TMP/another-tree"
# The copy has no git history: it is given what the first build took from git.
SECOND_DEB=$(
  . ./scripts/build-version.sh
  SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH TROV_BUILD_NUMBER=$TROV_BUILD_NUMBER \
    TROV_BUILD_COMMIT=$TROV_BUILD_COMMIT "$PACKAGE_TMP/another-tree/scripts/package.sh" | tail -n 1
)
./scripts/check-package.sh "$DEB" "$SECOND_DEB"
rm -rf "$PACKAGE_TMP"
# Unattended upgrades from the earlier packages and to a later build keep the administrator's
# settings and ask nothing.
./scripts/check-upgrade.sh "$DEB" "$BUILD/tools/trov-readini"

# Fuzz harnesses: a few seconds each when clang is present (setup-deps.sh installs the release's
# own, as clang++).
if command -v clang++ >/dev/null 2>&1; then
  CLANGXX=$(command -v clang++)
  FUZZ=build/fuzz
  # No -Werror here: the harnesses build with whichever clang is installed, whose warnings are
  # not those of the g++ the other builds are held to (none today; a new one shows in the output).
  cmake -S . -B "$FUZZ" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROV_FUZZ=ON \
    -DCMAKE_CXX_COMPILER="$CLANGXX"
  cmake --build "$FUZZ" -j "$JOBS"
  FUZZ_SECONDS=${FUZZ_SECONDS:-5}
  for harness in "$FUZZ"/fuzz/fuzz_*; do
    [ -x "$harness" ] || continue
    name=$(basename "$harness")
    corpus=fuzz/corpus/${name#fuzz_}
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "== $name (${FUZZ_SECONDS}s)"
    "$harness" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" 2>"$work.log" \
      || { cat "$work.log"; echo "fuzz harness $name failed"; exit 1; }
    rm -rf "$work" "$work.log"
  done
fi
echo "All tests and fuzz harnesses passed."
