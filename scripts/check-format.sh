#!/usr/bin/env bash
# Checks that every C++ file of the repository (tracked, or new and not ignored) is laid out as the
# project's .clang-format says. Changes nothing; lists the files that differ and exits 1.
# The layering check's fixture tree is left out: its files are inputs, not code.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-$(command -v clang-format || true)}
if [ -z "$CLANG_FORMAT" ]; then
  echo "check-format.sh: clang-format is not installed" >&2
  exit 2
fi

# git is asked about this tree alone, trusting it: root checks a clone an ordinary user owns, which
# git otherwise refuses as of another owner. A tree git cannot list is an error, not a pass.
if ! listed=$(git -c safe.directory="$(pwd -P)" ls-files --cached --others --exclude-standard \
  -- '*.cpp' '*.h'); then
  echo "check-format.sh: git cannot list the files of this tree" >&2
  exit 2
fi
mapfile -t files < <(printf '%s\n' "$listed" | grep -v '^tests/layering/fixture/' | sort -u)

# Sixteen files to a run of clang-format, four runs at a time: its start costs more than a file.
# A run that finds a file different is repeated file by file, to name it. (A command substitution,
# which this shell waits for, so that the runs count in the CPU time test.sh gives the stage.)
found=$(for f in "${files[@]}"; do [ -f "$f" ] && printf '%s\0' "$f"; done \
  | xargs -0 -r -n 16 -P 4 sh -c \
      '"$0" --dry-run --Werror "$@" >/dev/null 2>&1 && exit 0
       for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$CLANG_FORMAT" \
  | sort)
differ=()
[ -z "$found" ] || mapfile -t differ <<<"$found"

if [ ${#differ[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (fix with: $CLANG_FORMAT -i FILE...):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
