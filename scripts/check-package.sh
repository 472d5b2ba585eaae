#!/usr/bin/env bash
# Checks what lintian does not know about the package scripts/package.sh made: it depends on the
# fonts its pages are laid out with, recommends (and does not require) the Wayland display plugin,
# holds nothing in /etc and no conffile (the administrator's files there are never the
# package's, so no upgrade asks about them), ships its defaults in /usr/share/trovmanager, lists
# every file in its md5sums, and keeps no time, owner or order of the machine that built it.
# Given a second package, checks that the two are the same byte for byte.
#
#   scripts/check-package.sh DEB [DEB2]
set -euo pipefail
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DEB [DEB2]" >&2
  exit 2
fi
DEB=$1
failures=0
fail() {
  echo "check-package.sh: $*" >&2
  failures=$((failures + 1))
}

# A field's entries, one a line, without version constraints.
entries() {
  dpkg-deb -f "$DEB" "$1" | tr ',' '\n' | sed -e 's/([^)]*)//g' -e 's/  */ /g' -e 's/^ //' -e 's/ $//'
}
has_entry() {
  entries "$1" | grep -qxF -- "$2"
}
names_package() {
  entries "$1" | tr '|' '\n' | sed -e 's/^ //' -e 's/ $//' | grep -qxF -- "$2"
}

# The fonts: Liberation Sans stands in for Arial, DejaVu Sans for the rest.
for fonts in "fonts-liberation2 | fonts-liberation" fonts-dejavu-core; do
  has_entry Depends "$fonts" || fail "Depends lacks \"$fonts\""
done
# The Wayland plugin is recommended only.
names_package Depends qt6-wayland && fail "Depends names qt6-wayland"
names_package Recommends qt6-wayland || fail "Recommends lacks qt6-wayland"

CONTROL=$(mktemp -d)
trap 'rm -rf "$CONTROL"' EXIT
dpkg-deb --ctrl-tarfile "$DEB" | tar -x -C "$CONTROL"
# One version for the package, its file name and its changelog's top entry (package.sh checks
# the program's --version).
VERSION=$(dpkg-deb -f "$DEB" Version)
case "$(basename "$DEB")" in "trovmanager_${VERSION}_"*.deb) ;; *)
  fail "the file name does not carry the version $VERSION" ;;
esac
top=$(dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/share/doc/trovmanager/changelog.gz | gzip -dc |
  sed -n 1p)
[[ $top == "trovmanager ($VERSION) "* ]] || fail "the changelog's top entry is \"$top\", not $VERSION"

# Nothing in /etc, no conffile: what lies there is the administrator's alone.
[ ! -e "$CONTROL/conffiles" ] || fail "the package has conffiles: $(tr '\n' ' ' <"$CONTROL/conffiles")"
members=$(dpkg-deb --fsys-tarfile "$DEB" | tar -t | sed 's|^\./||')
grep -q '^etc/' <<<"$members" && fail "the package holds files in /etc"
for ini in TROVMgr.ini Autogage.ini; do
  grep -qxF "usr/share/trovmanager/$ini" <<<"$members" || fail "the default $ini is missing"
done
for script in preinst postinst postrm; do
  [ -x "$CONTROL/$script" ] || fail "the $script script is missing"
done
files=$(dpkg-deb --fsys-tarfile "$DEB" | tar -t --verbose | awk '$1 ~ /^-/ { print $NF }' |
  sed 's|^\./||' | sort)
listed=$(awk '{ print $2 }' "$CONTROL/md5sums" | sort)
[ "$files" = "$listed" ] || fail "md5sums does not list exactly the package's files"

# One time for every member, root as every owner, members in order.
times=$( (dpkg-deb --fsys-tarfile "$DEB" && dpkg-deb --ctrl-tarfile "$DEB") |
  tar -t --verbose --full-time --ignore-zeros | awk '{ print $4 " " $5 }' | sort -u)
[ "$(echo "$times" | wc -l)" -eq 1 ] || fail "the members carry different times: ${times//$'\n'/, }"
owners=$(dpkg-deb --fsys-tarfile "$DEB" | tar -t --verbose | awk '{ print $2 }' | sort -u)
[ "$owners" = "root/root" ] || fail "owners other than root: ${owners//$'\n'/, }"
# dpkg-deb sorts the members by name and puts the links last, so that they unpack after what
# they name.
members=$(dpkg-deb --fsys-tarfile "$DEB" | tar -t --verbose | awk '{ print ($1 ~ /^l/) " " $6 }')
[ "$members" = "$(echo "$members" | sort)" ] || fail "the members are not in order"

if [ $# -eq 2 ]; then
  cmp "$DEB" "$2" >&2 || fail "the two packages differ"
fi

if [ "$failures" -gt 0 ]; then
  echo "check-package.sh: $failures check(s) failed for $DEB" >&2
  exit 1
fi
echo "check-package.sh: $DEB passes"
