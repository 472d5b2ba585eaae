#!/usr/bin/env bash
# The package's version per build: a commit's descendant gets a higher version than the commit,
# the same commit the same version, and every one sorts above the earlier packages' 1.0.0. A
# tree that is not the top of its own git history (here: inside another repository) makes
# scripts/package.sh stop at once, naming what to set, before it builds anything.
#
#   tests/scripts/test_build_version.sh SOURCE_DIR
set -euo pipefail
export LC_ALL=C
SOURCE=$(cd "$1" && pwd -P)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
unset SOURCE_DATE_EPOCH TROV_BUILD_NUMBER TROV_BUILD_COMMIT

# A copy of the tree's files (what git would check out), in a folder of its own. (The source is
# trusted: as root the suite runs on a clone an ordinary user owns.)
copy_tree() {
  mkdir -p "$1"
  (cd "$SOURCE" && git -c safe.directory="$SOURCE" ls-files -z --cached --others \
    --exclude-standard | tar --null --files-from=- --ignore-failed-read -cf -) | tar -xf - -C "$1"
}
version_of() {
  (cd "$1" && . ./scripts/build-version.sh && echo "$VERSION")
}

# A repository of the tree's own, with two commits, the second the child of the first.
TREE=$WORK/tree
copy_tree "$TREE"
git -C "$TREE" init -q
git -C "$TREE" add -A
git -C "$TREE" commit -q -m first
first=$(version_of "$TREE")
first_commit=$(git -C "$TREE" rev-parse HEAD)
echo "more" >>"$TREE/README.md"
git -C "$TREE" commit -q -am second
second=$(version_of "$TREE")
release=$(sed -n 's/^project(TROVManager VERSION \([0-9.]*\) .*/\1/p' "$SOURCE/CMakeLists.txt")
[[ $first =~ ^$release\+1\.g[0-9a-f]{12}$ ]] || fail "the first commit's version is $first"
dpkg --compare-versions "$second" gt "$first" || fail "$second does not sort above $first"
dpkg --compare-versions "$first" gt 1.0.0 || fail "$first does not sort above 1.0.0"
git -C "$TREE" checkout -q "$first_commit"
again=$(version_of "$TREE")
[ "$again" = "$first" ] || fail "the first commit gave $first, then $again"
# A clone that another user owns, as root builds a newcomer's clone: git refuses it untrusted, and
# the version is the one its owner gets.
if [ "$(id -u)" -eq 0 ]; then
  OWNED=$WORK/owned
  cp -a "$TREE" "$OWNED"
  chown -R 65534:65534 "$OWNED"
  if git -C "$OWNED" rev-parse HEAD >/dev/null 2>&1; then
    fail "git reads a repository of another owner untrusted: the check below shows nothing"
  fi
  owned=$(version_of "$OWNED" 2>&1) || true
  [ "$owned" = "$first" ] || fail "the clone of another owner gave \"$owned\", not $first"
else
  echo "not root: the clone of another owner is not tried"
fi

# What the builder gives stands in for git's (the second build of test.sh).
given=$(cd "$TREE" && TROV_BUILD_NUMBER=7 TROV_BUILD_COMMIT=abc SOURCE_DATE_EPOCH=1 \
  bash -c '. ./scripts/build-version.sh && echo "$VERSION $SOURCE_DATE_EPOCH"')
[ "$given" = "$release+7.gabc 1" ] || fail "given values made \"$given\""

# The tree inside another repository: package.sh stops with the message, and builds nothing.
OUTER=$WORK/outer
mkdir -p "$OUTER"
git -C "$OUTER" init -q
copy_tree "$OUTER/vendor/trovmanager"
git -C "$OUTER" add -A
git -C "$OUTER" commit -q -m outer
inside=$OUTER/vendor/trovmanager
check_stop() {
  local wanted=$1
  shift
  local out
  if out=$(env "$@" "$inside/scripts/package.sh" 2>&1 </dev/null); then
    fail "package.sh built inside another repository ($*)"
  fi
  [[ $out == *"$wanted"* ]] || fail "package.sh said \"$out\", not \"$wanted\" ($*)"
  [ ! -e "$inside/build" ] || fail "package.sh began a build ($*)"
}
check_stop "no git history of this tree here: set SOURCE_DATE_EPOCH and TROV_BUILD_NUMBER"
check_stop "set TROV_BUILD_NUMBER" SOURCE_DATE_EPOCH=1
check_stop "set SOURCE_DATE_EPOCH" TROV_BUILD_NUMBER=3
# The repository around it of another owner: git's refusal is told as well as the stop.
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$OUTER"
  check_stop "git refuses to read the repository here: fatal: detected dubious ownership"
  check_stop "no git history of this tree here: set SOURCE_DATE_EPOCH and TROV_BUILD_NUMBER"
fi

# A tree with no repository at all.
PLAIN=$WORK/plain
copy_tree "$PLAIN"
out=$( (cd "$PLAIN" && . ./scripts/build-version.sh) 2>&1) && fail "a tree without git gave a version"
[[ $out == *"set SOURCE_DATE_EPOCH and TROV_BUILD_NUMBER"* ]] || fail "without git: \"$out\""

[ "$failures" -eq 0 ] || exit 1
echo "test_build_version: all checks pass"
