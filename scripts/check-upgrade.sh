#!/usr/bin/env bash
# Upgrades as a shop's script runs them, each in a throwaway dpkg root (dpkg --root, the
# package's scripts run outside it with DPKG_ROOT set; dependencies are not brought in), standard
# input closed and no --force-conf* option: nothing may be asked, every run ends with 0, prints
# no "dpkg: warning" and "dpkg --audit" finds nothing. Each root holds a stand-in for the
# system's base package, which owns /etc as on a real system.
#
#   1. A package as the earlier ones were (version 1.0.0, TROVMgr.ini and Autogage.ini of that
#      time as conffiles in /etc/trovmanager, no scripts: a re-pack of DEB), its TROVMgr.ini
#      edited (an "[Ftp Client]" UpgradePassword added), then DEB over it: the administrator's
#      value is in force, the untouched Autogage.ini has gone, every other value is DEB's
#      default, and the edited file as it was is kept beside it as TROVMgr.ini.dpkg-old.
#   2. Then a re-pack of DEB with a higher version and one default changed: the administrator's
#      value and the new default are both in force. Purging removes /etc/trovmanager.
#   3. The earlier package untouched, then DEB: its files are gone and DEB's defaults apply.
#      An administrator's file made afterwards outlives the upgrade to the re-pack.
#   4. 1.0.0 edited, then a build as those between 1.0.0 and DEB's scripts were (they brought
#      the files to the administrator's lines but left dpkg's records of 1.0.0's conffiles), then
#      DEB: the administrator's file stays as it was, byte for byte and mode.
#   5. The administrator's TROVMgr.ini a link to /etc/trov-shop.ini, under 1.0.0 and on a fresh
#      install of DEB: the link outlives the upgrade, and purge removes it and never the file it
#      names.
#   6. /etc/trovmanager a link to a folder elsewhere, under 1.0.0, after a build as in 4 and on a
#      fresh install, then DEB and the re-pack: the link stays, and the files in the folder it
#      names fare as in a real folder; purge removes the link and the copies the upgrade made,
#      and leaves the administrator's files there.
#   7. After a build as in 4, the administrator's TROVMgr.ini a link that names nothing: DEB
#      leaves the link, and dpkg's records of 1.0.0's files go as ever.
#   8. 1.0.0's files saved with a byte-order mark and CRLF line ends, TROVMgr.ini edited: the
#      reduced file keeps the mark and CRLF, and nothing of what 1.0.0 shipped.
#
# After each upgrade from 1.0.0, dpkg's database is as after a fresh install: no conffile,
# nothing from "dpkg --verify", and no package holding the administrator's files.
#
# "In force" is what the installed program reads, as READINI (tools/trov-readini) reads it for
# the program in /usr/lib/trovmanager of the root.
#
#   scripts/check-upgrade.sh DEB READINI
set -euo pipefail
export LC_ALL=C

if [ $# -ne 2 ]; then
  echo "usage: $0 DEB READINI" >&2
  exit 2
fi
DEB=$(realpath "$1")
READINI=$(realpath "$2")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "check-upgrade.sh: $*" >&2
  failures=$((failures + 1))
}
PROGRAM_DIR=/usr/lib/trovmanager

# The files the earlier packages shipped in /etc/trovmanager (as of their last build).
legacy_trovmgr() {
  cat <<'EOF'
; TROV Manager application settings, read at start-up from the program's folder.
; Sections read: Language, Locale_<xx>, Com Ports, Ftp Client, WVXDoc, CaxCtrl.
; A value that is absent takes its default.
[Language]

; The gauge's FTP server. Absent keys take their defaults: Port 8021, User "anonymous",
; Password and UpgradePassword the values this build was configured with, UpgradePort 8021.
; The passwords are never shown or written to the logs.
;[Ftp Client]
;Port=8021
;User=anonymous
;Password=
;Log=1
;UpgradePassword=
;UpgradePort=8021
EOF
}
legacy_autogage() {
  printf '%s\n' "; Autogauge parameters of this installation." \
    "; Values in the section \"[* Group Config]\" apply to every calibration record; values in a" \
    "; section \"[<pattern> Group Config]\" apply to the calibration records whose group text matches" \
    "; the pattern. Every parameter not given here keeps the engine's built-in value."
  printf '[* Group Config]\n'
}

# Builds a package from an unpacked tree (dpkg-deb -R), its md5sums made anew (without the
# conffiles in /etc, whose sums dpkg keeps itself).
repack() {
  local tree=$1 out=$2
  (cd "$tree" && find . \( -path ./DEBIAN -o -path ./etc \) -prune -o -type f -printf '%P\0' | sort -z |
    xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$out" >/dev/null
}

VERSION=$(dpkg-deb -f "$DEB" Version)

# The earlier package: today's files, version 1.0.0, the two INI files of that time as
# conffiles in /etc, no scripts.
LEGACY_TREE=$WORK/legacy
dpkg-deb -R "$DEB" "$LEGACY_TREE"
rm -f "$LEGACY_TREE/DEBIAN/postinst" "$LEGACY_TREE/DEBIAN/postrm"
sed -i 's/^Version: .*/Version: 1.0.0/' "$LEGACY_TREE/DEBIAN/control"
mkdir -p "$LEGACY_TREE/etc/trovmanager"
legacy_trovmgr >"$LEGACY_TREE/etc/trovmanager/TROVMgr.ini"
legacy_autogage >"$LEGACY_TREE/etc/trovmanager/Autogage.ini"
printf '/etc/trovmanager/Autogage.ini\n/etc/trovmanager/TROVMgr.ini\n' \
  >"$LEGACY_TREE/DEBIAN/conffiles"
LEGACY=$WORK/legacy.deb
repack "$LEGACY_TREE" "$LEGACY"

# Today's package again, with a higher build number and one default changed.
RAISED_TREE=$WORK/raised
dpkg-deb -R "$DEB" "$RAISED_TREE"
number=$(echo "$VERSION" | sed -n 's/^[^+]*+\([0-9]*\).*/\1/p')
RAISED_VERSION=$(echo "$VERSION" | sed "s/+$number/+$((number + 1))/")
sed -i "s/^Version: .*/Version: $RAISED_VERSION/" "$RAISED_TREE/DEBIAN/control"
printf '\n[Ftp Client]\nUpgradePort=8022\n' >>"$RAISED_TREE/usr/share/trovmanager/TROVMgr.ini"
RAISED=$WORK/raised.deb
repack "$RAISED_TREE" "$RAISED"
dpkg --compare-versions "$RAISED_VERSION" gt "$VERSION" || fail "$RAISED_VERSION is not above $VERSION"
dpkg --compare-versions "$VERSION" gt 1.0.0 || fail "$VERSION is not above 1.0.0"

# A build as those after 1.0.0 that left dpkg's records of its conffiles: a version between
# 1.0.0 and DEB's, and none of DEB's scripts (what their postinst did to the files is done by
# hand below).
BETWEEN_TREE=$WORK/between
dpkg-deb -R "$DEB" "$BETWEEN_TREE"
rm -f "$BETWEEN_TREE/DEBIAN/preinst" "$BETWEEN_TREE/DEBIAN/postinst" "$BETWEEN_TREE/DEBIAN/postrm"
sed -i "s/^Version: .*/Version: 1.0.0+1.g000000000000/" "$BETWEEN_TREE/DEBIAN/control"
BETWEEN=$WORK/between.deb
repack "$BETWEEN_TREE" "$BETWEEN"

# What owns /etc on a real system, so that no package's leaving /etc empty is what dpkg warns of.
BASE_TREE=$WORK/base
mkdir -p "$BASE_TREE/DEBIAN" "$BASE_TREE/etc"
echo 12 >"$BASE_TREE/etc/debian_version"
printf 'Package: base-files\nVersion: 1\nArchitecture: all\nMaintainer: %s\nDescription: %s\n %s\n' \
  "nobody <nobody@example.org>" "/etc as the system holds it" "Owns /etc in a throwaway root." \
  >"$BASE_TREE/DEBIAN/control"
BASE=$WORK/base.deb
dpkg-deb --root-owner-group --build "$BASE_TREE" "$BASE" >/dev/null

new_root() {
  local root=$WORK/$1
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  in_root "$root" -i "$BASE" || {
    echo "check-upgrade.sh: the base package does not install:" >&2
    cat "$WORK/dpkg.out" >&2
    exit 1
  }
  echo "$root"
}
# dpkg in a root, standard input closed; a question would read end of file and fail the run.
in_root() {
  local root=$1
  shift
  dpkg --root="$root" --force-depends --force-script-chrootless "$@" 0<&- \
    >"$WORK/dpkg.out" 2>&1
}
no_warning() {
  if grep -q "warning" "$WORK/dpkg.out"; then
    fail "$1 warned:"
    cat "$WORK/dpkg.out" >&2
  fi
}
purge() {
  if ! in_root "$1" --purge trovmanager; then
    fail "purge ended with an error:"
    cat "$WORK/dpkg.out" >&2
  fi
  no_warning "purge"
}
# dpkg's database as after a fresh install: no conffile, nothing to verify, no package owning
# the administrator's files.
as_fresh() {
  local root=$1 what=$2 conffiles verify name
  conffiles=$(dpkg-query --root="$root" -W -f='${Conffiles}' trovmanager)
  [ -z "$conffiles" ] || fail "$what: dpkg lists conffiles:$conffiles"
  verify=$(dpkg --root="$root" --verify trovmanager 2>&1) || true
  [ -z "$verify" ] || fail "$what: dpkg --verify says: $verify"
  for name in TROVMgr.ini Autogage.ini; do
    if dpkg --root="$root" -S "/etc/trovmanager/$name" >/dev/null 2>&1; then
      fail "$what: dpkg -S finds a package for /etc/trovmanager/$name"
    fi
  done
}
install_into() {
  local root=$1 deb=$2
  if ! in_root "$root" -i "$deb"; then
    fail "dpkg -i $(basename "$deb") ended with an error:"
    cat "$WORK/dpkg.out" >&2
  fi
  if grep -q "Y/I/N/O/D/Z" "$WORK/dpkg.out"; then
    fail "dpkg asked about a configuration file:"
    cat "$WORK/dpkg.out" >&2
  fi
  # (The builds between 1.0.0 and DEB's scripts warned of 1.0.0's folder: that is where
  # scenario 4 starts from, not what is checked.)
  [ "$deb" = "$BETWEEN" ] || no_warning "dpkg -i $(basename "$deb")"
  local audit
  audit=$(dpkg --root="$root" --audit 2>&1) || true
  [ -z "$audit" ] || fail "dpkg --audit after $(basename "$deb"): $audit"
  local status
  status=$(dpkg-query --root="$root" -W -f='${Status} ${Version}' trovmanager)
  [ "$status" = "install ok installed $(dpkg-deb -f "$deb" Version)" ] ||
    fail "after $(basename "$deb") the package is \"$status\""
}
# What the program in the root reads of TROVMgr.ini.
in_force() {
  "$READINI" --root "$1" "$PROGRAM_DIR" TROVMgr.ini
}
# What it would read with no administrator's file, plus the lines given.
defaults_and() {
  local root=$1
  shift
  local bare=$WORK/bare
  rm -rf "$bare"
  mkdir -p "$bare/usr/share"
  cp -r "$root/usr/share/trovmanager" "$bare/usr/share/"
  "$READINI" --root "$bare" "$PROGRAM_DIR" TROVMgr.ini >"$WORK/defaults.txt"
  printf '%s\n' "$@" >"$WORK/admin.ini"
  if [ $# -gt 0 ]; then
    mkdir -p "$bare/etc/trovmanager"
    cp "$WORK/admin.ini" "$bare/etc/trovmanager/TROVMgr.ini"
  fi
  "$READINI" --root "$bare" "$PROGRAM_DIR" TROVMgr.ini
}
expect_in_force() {
  local root=$1 what=$2
  shift 2
  local got wanted
  got=$(in_force "$root") || fail "$what: the settings cannot be read"
  wanted=$(defaults_and "$root" "$@")
  [ "$got" = "$wanted" ] || fail "$what: in force is \"$got\", not \"$wanted\""
  # The administrator's lines are among what is in force; a default is DEB's own.
  local line
  for line in "$@"; do
    case "$line" in \[* | \;* | "") ;; *)
      grep -qxF -- "$line" <<<"$got" || fail "$what: \"$line\" is not in force" ;;
    esac
  done
}

# After 1.0.0 edited ("[Ftp Client]" UpgradePassword added), then a build between 1.0.0 and
# DEB's scripts: what that build's postinst did, by hand (the untouched file gone, the edited one
# reduced and kept), and the records of both conffiles it left.
between_reduced() {
  local root=$1 etc=$1/etc/trovmanager
  rm "$etc/Autogage.ini"
  mv "$etc/TROVMgr.ini" "$etc/TROVMgr.ini.dpkg-old"
  printf '[Ftp Client]\nUpgradePassword=plant secret\n' >"$etc/TROVMgr.ini"
  chmod 0640 "$etc/TROVMgr.ini"
  [ "$(dpkg-query --root="$root" -W -f='${Conffiles}' trovmanager | grep -c ' obsolete$')" = 2 ] ||
    fail "the build after 1.0.0 did not leave dpkg's records of the two conffiles"
}
# The names in a folder, on one line.
names_in() {
  (cd "$1" && ls -A | tr '\n' ' ')
}

# 1. The earlier package, edited, then today's.
ROOT=$(new_root edited)
install_into "$ROOT" "$LEGACY"
ETC=$ROOT/etc/trovmanager
[ -f "$ETC/TROVMgr.ini" ] || fail "the earlier package did not put /etc/trovmanager/TROVMgr.ini"
printf '[Ftp Client]\nUpgradePassword=plant secret\n' >>"$ETC/TROVMgr.ini"
chmod 0600 "$ETC/TROVMgr.ini"
cp -p "$ETC/TROVMgr.ini" "$WORK/edited.ini"
install_into "$ROOT" "$DEB"
as_fresh "$ROOT" "1.0.0 edited, then $VERSION"
expect_in_force "$ROOT" "1.0.0 edited, then $VERSION" "[Ftp Client]" "UpgradePassword=plant secret"
[ ! -e "$ETC/Autogage.ini" ] || fail "the untouched Autogage.ini of 1.0.0 is still there"
cmp -s "$ETC/TROVMgr.ini.dpkg-old" "$WORK/edited.ini" ||
  fail "TROVMgr.ini.dpkg-old is not the edited file as it was"
[ "$(stat -c %a "$ETC/TROVMgr.ini")" = 600 ] || fail "the administrator's file lost its permissions"
left=$(names_in "$ETC")
[ "$left" = "TROVMgr.ini TROVMgr.ini.dpkg-old " ] || fail "/etc/trovmanager holds: $left"
[ "$(cat "$ETC/TROVMgr.ini")" = "$(printf '[Ftp Client]\nUpgradePassword=plant secret')" ] ||
  fail "the administrator's file holds more than the administrator's lines: $(cat "$ETC/TROVMgr.ini")"
cp -p "$ETC/TROVMgr.ini" "$WORK/migrated.ini"

# 2. Then the next release, with a changed default.
install_into "$ROOT" "$RAISED"
expect_in_force "$ROOT" "then $RAISED_VERSION" "[Ftp Client]" "UpgradePassword=plant secret"
in_force "$ROOT" | grep -qxF "UpgradePort=8022" || fail "the changed default is not in force"
cmp -s "$ETC/TROVMgr.ini" "$WORK/migrated.ini" || fail "the upgrade changed the administrator's file"
purge "$ROOT"
[ ! -e "$ETC" ] || fail "purge left /etc/trovmanager: $(ls -A "$ETC" | tr '\n' ' ')"

# 3. The earlier package untouched, then today's, then an administrator's file, then the next.
ROOT=$(new_root untouched)
ETC=$ROOT/etc/trovmanager
install_into "$ROOT" "$LEGACY"
install_into "$ROOT" "$DEB"
[ ! -e "$ETC" ] || fail "the untouched files of 1.0.0 are still there: $(ls -A "$ETC" | tr '\n' ' ')"
as_fresh "$ROOT" "1.0.0 untouched, then $VERSION"
expect_in_force "$ROOT" "1.0.0 untouched, then $VERSION"
mkdir -p "$ETC"
printf '[Ftp Client]\nUpgradePassword=other secret\n' >"$ETC/TROVMgr.ini"
cp "$ETC/TROVMgr.ini" "$WORK/made.ini"
install_into "$ROOT" "$RAISED"
cmp -s "$ETC/TROVMgr.ini" "$WORK/made.ini" || fail "the upgrade changed the administrator's file"
expect_in_force "$ROOT" "$VERSION with an administrator's file, then $RAISED_VERSION" \
  "[Ftp Client]" "UpgradePassword=other secret"

# 4. 1.0.0 edited, then a build that brought the file to the administrator's lines and left
#    dpkg's records of 1.0.0's conffiles, then today's.
ROOT=$(new_root between)
ETC=$ROOT/etc/trovmanager
install_into "$ROOT" "$LEGACY"
printf '[Ftp Client]\nUpgradePassword=plant secret\n' >>"$ETC/TROVMgr.ini"
install_into "$ROOT" "$BETWEEN"
between_reduced "$ROOT"
cp -p "$ETC/TROVMgr.ini" "$WORK/migrated.ini"
cp -p "$ETC/TROVMgr.ini.dpkg-old" "$WORK/kept.ini"
install_into "$ROOT" "$DEB"
as_fresh "$ROOT" "1.0.0 edited, then an earlier build, then $VERSION"
cmp -s "$ETC/TROVMgr.ini" "$WORK/migrated.ini" || fail "the upgrade changed the administrator's file"
[ "$(stat -c %a "$ETC/TROVMgr.ini")" = 640 ] || fail "the administrator's file lost its permissions"
cmp -s "$ETC/TROVMgr.ini.dpkg-old" "$WORK/kept.ini" || fail "the upgrade changed TROVMgr.ini.dpkg-old"
left=$(names_in "$ETC")
[ "$left" = "TROVMgr.ini TROVMgr.ini.dpkg-old " ] || fail "/etc/trovmanager holds: $left"
expect_in_force "$ROOT" "an earlier build, then $VERSION" "[Ftp Client]" "UpgradePassword=plant secret"

# 5. The administrator's file a link to one outside /etc/trovmanager (relative, so that it names
#    the same file inside the root as the scripts outside it see), under 1.0.0 and on a fresh
#    install: the link is the administrator's file; purge removes the link, never what it names.
for start in 1.0.0 fresh; do
  ROOT=$(new_root "link-$start")
  ETC=$ROOT/etc/trovmanager
  printf '[Ftp Client]\nUpgradePassword=shop secret\n' >"$ROOT/etc/trov-shop.ini"
  cp "$ROOT/etc/trov-shop.ini" "$WORK/shop.ini"
  if [ "$start" = 1.0.0 ]; then
    install_into "$ROOT" "$LEGACY"
    ln -sfn ../trov-shop.ini "$ETC/TROVMgr.ini"
    install_into "$ROOT" "$DEB"
    as_fresh "$ROOT" "1.0.0 with a link, then $VERSION"
  else
    install_into "$ROOT" "$DEB"
    mkdir -p "$ETC"
    ln -s ../trov-shop.ini "$ETC/TROVMgr.ini"
  fi
  [ "$(readlink "$ETC/TROVMgr.ini")" = ../trov-shop.ini ] || fail "$start: the link is gone"
  expect_in_force "$ROOT" "$start: a link" "[Ftp Client]" "UpgradePassword=shop secret"
  purge "$ROOT"
  [ ! -e "$ETC" ] && [ ! -L "$ETC" ] || fail "$start: purge left /etc/trovmanager"
  cmp -s "$ROOT/etc/trov-shop.ini" "$WORK/shop.ini" ||
    fail "$start: purge removed or changed the file the link named"
done

# 6. /etc/trovmanager a link to a folder kept elsewhere (relative, as in 5), holding the
#    administrator's files and one of the shop's own, under 1.0.0 edited, after a build between
#    1.0.0 and DEB's scripts, and on a fresh install: the link outlives every upgrade, the
#    administrator's value is in force, the untouched file goes and the edited one is reduced in
#    the folder it names as in a real folder. Purge removes the link and what the package's
#    scripts kept there, and leaves the administrator's and the shop's files.
for start in 1.0.0 between fresh; do
  ROOT=$(new_root "folder-link-$start")
  ETC=$ROOT/etc/trovmanager
  KEPT=$ROOT/srv/trov-config
  mkdir -p "$KEPT"
  echo "kept with the shop's configuration" >"$KEPT/notes.txt"
  if [ "$start" = fresh ]; then
    ln -s ../srv/trov-config "$ETC"
    printf '[Ftp Client]\nUpgradePassword=plant secret\n' >"$ETC/TROVMgr.ini"
    install_into "$ROOT" "$DEB"
    after="TROVMgr.ini notes.txt "
  else
    install_into "$ROOT" "$LEGACY"
    printf '[Ftp Client]\nUpgradePassword=plant secret\n' >>"$ETC/TROVMgr.ini"
    if [ "$start" = between ]; then
      install_into "$ROOT" "$BETWEEN"
      between_reduced "$ROOT"
    fi
    # The shop moves the folder and links it.
    mv "$ETC"/* "$KEPT/"
    rmdir "$ETC"
    ln -s ../srv/trov-config "$ETC"
    install_into "$ROOT" "$DEB"
    as_fresh "$ROOT" "$start, /etc/trovmanager a link, then $VERSION"
    after="TROVMgr.ini TROVMgr.ini.dpkg-old notes.txt "
  fi
  [ "$(readlink "$ETC")" = ../srv/trov-config ] || fail "$start: the link /etc/trovmanager is gone"
  [ "$(names_in "$KEPT")" = "$after" ] ||
    fail "$start: the linked folder holds: $(names_in "$KEPT")"
  [ "$(cat "$KEPT/TROVMgr.ini")" = "$(printf '[Ftp Client]\nUpgradePassword=plant secret')" ] ||
    fail "$start: the administrator's file in the linked folder holds: $(cat "$KEPT/TROVMgr.ini")"
  expect_in_force "$ROOT" "$start: a linked folder" "[Ftp Client]" "UpgradePassword=plant secret"
  install_into "$ROOT" "$RAISED"
  [ "$(readlink "$ETC")" = ../srv/trov-config ] || fail "$start: $RAISED_VERSION removed the link"
  [ "$(names_in "$KEPT")" = "$after" ] ||
    fail "$start: after $RAISED_VERSION the linked folder holds: $(names_in "$KEPT")"
  expect_in_force "$ROOT" "$start: a linked folder, then $RAISED_VERSION" \
    "[Ftp Client]" "UpgradePassword=plant secret"
  purge "$ROOT"
  [ ! -e "$ETC" ] && [ ! -L "$ETC" ] || fail "$start: purge left /etc/trovmanager"
  [ "$(names_in "$KEPT")" = "TROVMgr.ini notes.txt " ] ||
    fail "$start: after purge the linked folder holds: $(names_in "$KEPT")"
done

# 7. After 1.0.0 edited and a build between it and DEB's scripts, the administrator's file a link
#    that names nothing (a file on a share not mounted): DEB drops dpkg's records as ever and
#    leaves the link; purge removes it.
ROOT=$(new_root dangling)
ETC=$ROOT/etc/trovmanager
install_into "$ROOT" "$LEGACY"
printf '[Ftp Client]\nUpgradePassword=plant secret\n' >>"$ETC/TROVMgr.ini"
install_into "$ROOT" "$BETWEEN"
between_reduced "$ROOT"
ln -sfn ../../mnt/shop/TROVMgr.ini "$ETC/TROVMgr.ini"
install_into "$ROOT" "$DEB"
as_fresh "$ROOT" "an earlier build, a link that names nothing, then $VERSION"
[ "$(readlink "$ETC/TROVMgr.ini")" = ../../mnt/shop/TROVMgr.ini ] ||
  fail "the link that names nothing is gone"
[ "$(names_in "$ETC")" = "TROVMgr.ini TROVMgr.ini.dpkg-old " ] ||
  fail "/etc/trovmanager holds: $(names_in "$ETC")"
purge "$ROOT"
[ ! -e "$ETC" ] || fail "purge left /etc/trovmanager: $(names_in "$ETC")"

# 8. 1.0.0's files as an editor that writes a byte-order mark and CRLF line ends saved them, one
#    value added under "[Language]" and a section appended without a last line end: the reduced
#    file keeps the mark and CRLF throughout, and nothing of what 1.0.0 shipped. Autogage.ini,
#    saved so but unchanged, holds no setting and goes.
ROOT=$(new_root windows-form)
ETC=$ROOT/etc/trovmanager
install_into "$ROOT" "$LEGACY"
for name in TROVMgr.ini Autogage.ini; do
  { printf '\357\273\277' && sed 's/$/\r/' "$ETC/$name"; } >"$WORK/$name"
  cat "$WORK/$name" >"$ETC/$name"
done
sed -i 's/^\[Language\]\r$/&\nLocale=1031\r/' "$ETC/TROVMgr.ini"
printf '[Ftp Client]\r\nUpgradePassword=plant secret' >>"$ETC/TROVMgr.ini"
cp "$ETC/TROVMgr.ini" "$WORK/edited.ini"
install_into "$ROOT" "$DEB"
as_fresh "$ROOT" "1.0.0 in Windows form, then $VERSION"
{
  printf '\357\273\277[Language]\r\nLocale=1031\r\n\r\n'
  printf '[Ftp Client]\r\nUpgradePassword=plant secret\r\n'
} >"$WORK/reduced.ini"
cmp -s "$ETC/TROVMgr.ini" "$WORK/reduced.ini" ||
  fail "the file in Windows form is reduced to: $(od -An -c "$ETC/TROVMgr.ini")"
cmp -s "$ETC/TROVMgr.ini.dpkg-old" "$WORK/edited.ini" ||
  fail "TROVMgr.ini.dpkg-old is not the file in Windows form as it was"
[ "$(names_in "$ETC")" = "Autogage.ini.dpkg-old TROVMgr.ini TROVMgr.ini.dpkg-old " ] ||
  fail "/etc/trovmanager holds: $(names_in "$ETC")"
expect_in_force "$ROOT" "1.0.0 in Windows form, then $VERSION" "[Language]" "Locale=1031" \
  "[Ftp Client]" "UpgradePassword=plant secret"

if [ "$failures" -gt 0 ]; then
  echo "check-upgrade.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check-upgrade.sh: upgrades from 1.0.0 and to a later build keep the administrator's settings"
