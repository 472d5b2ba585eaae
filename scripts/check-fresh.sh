#!/usr/bin/env bash
# Runs ./test.sh as a newcomer would on a fresh Debian machine: makes a minimal root of the release
# with debootstrap, clones this repository into it for an ordinary user of that root, and runs the
# clone's ./test.sh there as root (chroot), which installs everything else the tree needs.
#
# It tests the committed HEAD of this tree, never the work in progress: the clone has what git
# has. It takes an hour and more and downloads the whole tool chain, so it is run by hand, not in
# CI. Run it as root; it installs debootstrap when it is missing.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/check-fresh.sh bookworm|trixie

Makes a fresh minimal root of Debian 12 (bookworm) or 13 (trixie) with
"debootstrap --variant=minbase", clones the committed HEAD of this repository
into it (uncommitted changes are not tested: commit them first), owned by an
ordinary user "newcomer" made there, and runs ./test.sh in the clone as root
in a chroot. Only /proc is mounted into the root. The root is made below
$TMPDIR (else /var/tmp), needs some 10 GB, and goes afterwards, also when the
run fails or is interrupted.

Run one at a time: a chroot shares the machine's network, where an X display's
abstract socket lives, so two runs' test displays can meet.

Environment: DEBIAN_MIRROR (default http://deb.debian.org/debian).
Exit status: that of ./test.sh, or 2 when the root could not be made.
EOF
}

case "${1:-}" in
  bookworm | trixie) RELEASE=$1 ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh.sh: run it as root (debootstrap and chroot need it)" >&2
  exit 2
fi

TREE=$(cd "$(dirname "$0")/.." && pwd -P)
# Root runs git here on a tree that may be a user's: this tree is trusted for these calls only.
tree_git() { git -c safe.directory="$TREE" -C "$TREE" "$@"; }
COMMIT=$(tree_git rev-parse HEAD)
if [ -n "$(tree_git status --porcelain)" ]; then
  echo "check-fresh.sh: the tree has uncommitted changes; they are not tested, $COMMIT is"
fi
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
USER_NAME=newcomer

if ! command -v debootstrap >/dev/null 2>&1; then
  echo "Installing debootstrap"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends debootstrap
fi

ROOT=$(realpath "$(mktemp -d "${TMPDIR:-/var/tmp}/trov-fresh-$RELEASE.XXXXXX")")
# mktemp makes the folder for its owner alone, and it is the root's "/": every user of the root
# must pass it, as on a machine, or nothing is reachable to them (the tests' unprivileged user,
# the database server's).
chmod 0755 "$ROOT"

# Everything mounted below the root, the deepest first (debootstrap mounts its own while it
# works, and an interruption can leave them).
mounts_below_root() {
  awk -v root="$ROOT" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts |
    sort -r
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # Whatever the tests left running in the root (a database server, a display) goes first, or
  # its folders could not be removed.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$ROOT" ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  local mount
  for mount in $(mounts_below_root); do
    umount "$mount" 2>/dev/null || umount -l "$mount" || true
  done
  if [ -n "$(mounts_below_root)" ]; then
    echo "check-fresh.sh: $ROOT still has mounts below it; it is left in place" >&2
  else
    rm -rf --one-file-system "$ROOT"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== debootstrap $RELEASE into $ROOT"
if ! debootstrap --variant=minbase "$RELEASE" "$ROOT" "$MIRROR"; then
  echo "check-fresh.sh: debootstrap failed" >&2
  exit 2
fi
# The root reaches the mirror through the host's name servers.
cp -L /etc/resolv.conf "$ROOT/etc/resolv.conf"
mount -t proc proc "$ROOT/proc"

in_root() {
  chroot "$ROOT" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The newcomer's machine has git, which made the clone; the tree's own scripts install the rest.
in_root useradd --create-home --shell /bin/bash "$USER_NAME"
in_root /bin/sh -c 'apt-get update && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends git ca-certificates'

HOME_DIR=$ROOT/home/$USER_NAME
CLONE=trovmanager
echo "== cloning $COMMIT into /home/$USER_NAME/$CLONE"
# No hard links into this repository: the clone's files change owner below.
git -c safe.directory="$TREE" clone --quiet --no-local --no-checkout "$TREE" "$HOME_DIR/$CLONE"
git -C "$HOME_DIR/$CLONE" checkout --quiet -B fresh "$COMMIT"
chown -R "$(in_root id -u "$USER_NAME"):$(in_root id -g "$USER_NAME")" "$HOME_DIR/$CLONE"

echo "== ./test.sh as root in the $RELEASE root"
in_root /bin/bash -c "cd /home/$USER_NAME/$CLONE && ./test.sh"
echo "check-fresh.sh: ./test.sh passed on a fresh $RELEASE"
