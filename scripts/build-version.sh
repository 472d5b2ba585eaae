# Sourced by scripts/package.sh from the top of the tree (bash): sets and exports
# SOURCE_DATE_EPOCH, the time every file of the package carries, and sets VERSION, the package's
# version, or stops with a message naming what the builder must set.
#
# VERSION is the release (the one line "project(TROVManager VERSION x.y.z)" of CMakeLists.txt)
# followed by "+<n>.g<commit>": n is the number of commits up to this one (a later commit has
# more, so its version is higher; the same commit gives the same one), <commit> the first 12
# digits of the commit's name. SOURCE_DATE_EPOCH is the commit's time.
#
# Only a tree that is the top of a git checkout with its whole history has them from git: a tree
# unpacked from an archive, or lying inside another repository (whose commits are not its own),
# or a shallow clone (whose count is short) is built only when the builder gives
# SOURCE_DATE_EPOCH and TROV_BUILD_NUMBER, and optionally TROV_BUILD_COMMIT. Each of them, when
# set, is taken in place of git's.

# git, asked about this tree alone. A clone an ordinary user owns is built as root, and git
# refuses a repository of another owner ("dubious ownership") unless told it is safe: whoever runs
# this tree's scripts as root trusts this tree already, so these calls trust it too, on their own
# command line; no git setting changes. Messages in English, to be recognised below.
tree_git() {
  LC_ALL=C git -c safe.directory="$(pwd -P)" "$@"
}

# Whether this folder is the top of a git checkout with its whole history.
own_history() {
  local top
  command -v git >/dev/null 2>&1 || return 1
  if ! top=$(tree_git rev-parse --show-toplevel 2>&1); then
    # No repository at all is the usual tree from an archive. Anything else (a repository around
    # this tree that git does not trust) is told as git tells it, before the stop below.
    case "$top" in
      *"not a git repository"*) ;;
      *) printf 'package.sh: git refuses to read the repository here: %s\n' "${top%%$'\n'*}" >&2 ;;
    esac
    return 1
  fi
  [ "$(cd "$top" && pwd -P)" = "$(pwd -P)" ] || return 1
  [ "$(tree_git rev-parse --is-shallow-repository 2>/dev/null)" = false ]
}
if own_history; then
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(tree_git log -1 --format=%ct)}
  TROV_BUILD_NUMBER=${TROV_BUILD_NUMBER:-$(tree_git rev-list --count HEAD)}
  TROV_BUILD_COMMIT=${TROV_BUILD_COMMIT-$(tree_git rev-parse HEAD | cut -c1-12)}
else
  missing=()
  [ -n "${SOURCE_DATE_EPOCH:-}" ] || missing+=(SOURCE_DATE_EPOCH)
  [ -n "${TROV_BUILD_NUMBER:-}" ] || missing+=(TROV_BUILD_NUMBER)
  if [ ${#missing[@]} -gt 0 ]; then
    names=${missing[*]}
    echo "package.sh: no git history of this tree here: set ${names// / and }" >&2
    return 1
  fi
  TROV_BUILD_COMMIT=${TROV_BUILD_COMMIT:-}
fi
case "$SOURCE_DATE_EPOCH" in '' | *[!0-9]*)
  echo "package.sh: SOURCE_DATE_EPOCH must be a number of seconds" >&2
  return 1
  ;;
esac
case "$TROV_BUILD_NUMBER" in '' | *[!0-9]*)
  echo "package.sh: TROV_BUILD_NUMBER must be a whole number" >&2
  return 1
  ;;
esac
case "$TROV_BUILD_COMMIT" in *[!0-9a-f]*)
  echo "package.sh: TROV_BUILD_COMMIT must be hexadecimal digits" >&2
  return 1
  ;;
esac
export SOURCE_DATE_EPOCH
RELEASE=$(sed -n 's/^project(TROVManager VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
if [ -z "$RELEASE" ]; then
  echo "package.sh: no \"project(TROVManager VERSION x.y.z\" line in CMakeLists.txt" >&2
  return 1
fi
VERSION=$RELEASE+$TROV_BUILD_NUMBER${TROV_BUILD_COMMIT:+.g$TROV_BUILD_COMMIT}

