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

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' \
  | grep -v '^tests/layering/fixture/' | sort -u)

# Four at a time; each run names the files it finds different.
mapfile -t differ < <(for f in "${files[@]}"; do [ -f "$f" ] && printf '%s\0' "$f"; done \
  | xargs -0 -r -n 16 -P 4 sh -c \
      'for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$CLANG_FORMAT" \
  | sort)

if [ ${#differ[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says (fix with: $CLANG_FORMAT -i FILE...):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
echo "All ${#files[@]} C++ files are formatted."
