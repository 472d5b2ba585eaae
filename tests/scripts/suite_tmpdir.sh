#!/usr/bin/env bash
# The test suite's TMPDIR, a folder of its own: "prepare" makes it anew and empty before the first
# test, "check" after the last one fails, naming them, when tests left anything in it, and removes
# it either way.
#
#   tests/scripts/suite_tmpdir.sh prepare|check FOLDER
#
# The folder lies in a place everyone may write to, under a name known in advance: it is taken
# only when it is this user's own folder and no link, and made with mkdir, which fails rather than
# follow a link someone put there meanwhile. Like /tmp, everyone may write in it, since some tests
# run a stretch as an unprivileged user.
set -euo pipefail
action=${1:-}
folder=${2:-}
case "$folder" in /?*) ;; *)
  echo "suite_tmpdir.sh: the folder must be an absolute path" >&2
  exit 2
  ;;
esac

# Removes the folder when it is this user's own folder (a leftover of an earlier run); fails on
# anything else in its place.
remove_own() {
  if [ -L "$folder" ] || { [ -e "$folder" ] && [ ! -d "$folder" ]; }; then
    echo "suite_tmpdir.sh: $folder is not a folder: remove it" >&2
    exit 1
  fi
  [ -d "$folder" ] || return 0
  if [ "$(stat -c %u "$folder")" != "$(id -u)" ]; then
    echo "suite_tmpdir.sh: $folder belongs to another user: remove it" >&2
    exit 1
  fi
  chmod -R u+rwX "$folder" 2>/dev/null || true
  rm -rf "$folder"
}

case "$action" in
  prepare)
    remove_own
    mkdir -m 1777 "$folder"
    # mkdir's mode passes through the umask.
    chmod 1777 "$folder"
    ;;
  check)
    if [ ! -d "$folder" ] || [ -L "$folder" ]; then
      echo "suite_tmpdir.sh: $folder is gone: a test removed the suite's TMPDIR" >&2
      exit 1
    fi
    left=$(find "$folder" -mindepth 1 -maxdepth 2 -printf '  %P (%M %u)\n' | sort)
    remove_own
    if [ -n "$left" ]; then
      echo "The tests left these in TMPDIR ($folder):" >&2
      echo "$left" >&2
      exit 1
    fi
    echo "The tests left nothing in TMPDIR."
    ;;
  *)
    echo "usage: suite_tmpdir.sh prepare|check FOLDER" >&2
    exit 2
    ;;
esac
