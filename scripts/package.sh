#!/usr/bin/env bash
# Builds the release program with Debian's build flags and makes the Debian package "trovmanager"
# of it in build/package/. The package's path is the last line printed.
#
# The package holds what "cmake --install" puts below /usr: no conffile. The INI files' defaults
# lie in /usr/share/trovmanager and change with each release; the administrator's files in
# /etc/trovmanager are the administrator's alone, so an upgrade never stops to ask about them.
# It depends on the libraries the program and its cell editor link (as dpkg-shlibdeps finds
# them), on the Qt plugins that Qt loads at run time and no library scan finds (the X11 display
# plugin and the print-system plugin), and on the fonts the program asks for by name; it
# recommends the Wayland display plugin. Its scripts (dist/preinst, dist/postinst, dist/postrm)
# have dpkg forget the conffiles an earlier package kept in /etc, bring their settings to the
# administrator's file and remove that file on purge; the desktop's triggers bring the menu, the
# file types and the icon caches up to date.
#
# Its version is the release followed by "+<n>.g<commit>", n the number of commits up to this
# one, so a later commit gives a higher version (scripts/build-version.sh); the program's
# --version and the packaged changelog say the same.
#
# The same commit gives the same package, byte for byte: every file's time is SOURCE_DATE_EPOCH
# (the last commit's time unless it is set), the owners are root, the archive's members are
# sorted, and the build leaves its own folder out of the program (-ffile-prefix-map). A tree
# without git history of its own is built only when the builder sets SOURCE_DATE_EPOCH and
# TROV_BUILD_NUMBER.
set -euo pipefail
cd "$(dirname "$0")/.."
# Sorting (md5sums) must not follow the user's locale.
export LC_ALL=C

# SOURCE_DATE_EPOCH and VERSION, or a stop naming what the builder must set.
. ./scripts/build-version.sh

./scripts/setup-deps.sh >&2

OUT=$PWD/build/package
BUILD=$OUT/release
STAGE=$OUT/root
NAME=trovmanager
MAINTAINER="ZOM <trovmanager@zom.example>"

# Debian's hardening and optimisation flags, as a package of the distribution is built with;
# "reproducible" maps this folder to "." in everything the compiler writes (we build from here).
# Warnings are errors, as in the test build: some (-Wmaybe-uninitialized, -Wstringop-*) come
# only from the optimiser, so this build is where a new one shows.
eval "$(DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=+all" dpkg-buildflags --export=sh)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTROV_TESTS=OFF -DTROV_BENCH=OFF -DTROV_WERROR=ON -DTROV_BUILD_VERSION="$VERSION" \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >&2
# Everything the release configuration makes, or with TROV_PACKAGE_ONLY=1 only what the package
# holds (test.sh's second build, which is there to be compared with the first).
TARGETS=()
if [ "${TROV_PACKAGE_ONLY:-}" = 1 ]; then
  TARGETS=(--target TROVManager celledit trov_delivery_files)
fi
cmake --build "$BUILD" -j "$(nproc)" "${TARGETS[@]}" >&2

rm -rf "$STAGE"
DESTDIR="$STAGE" cmake --install "$BUILD" --strip >&2
find "$STAGE" -type d -exec chmod 0755 {} +
PROGRAM_DIR=$STAGE/usr/lib/$NAME
# What lintian is told to let pass, each with its reason; it belongs to the package alone, not to
# an install by cmake.
install -D -m 0644 dist/$NAME.lintian-overrides "$STAGE/usr/share/lintian/overrides/$NAME"
# The compiler's notes are of no use in an installed program.
strip --remove-section=.comment --remove-section=.note "$PROGRAM_DIR/TROVManager"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$PROGRAM_DIR/libcelledit.so"

if [ "$("$PROGRAM_DIR/TROVManager" --version)" != "TROV Manager $VERSION" ]; then
  echo "package.sh: the program does not say it is version $VERSION" >&2
  exit 1
fi
ARCH=$(dpkg --print-architecture)

# The libraries the program and the cell editor link. dpkg-shlibdeps reads a source package's
# control file; a minimal one stands in for it.
SHLIBS=$OUT/shlibs
rm -rf "$SHLIBS"
mkdir -p "$SHLIBS/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NAME" "$NAME" >"$SHLIBS/debian/control"
DEPENDS=$(cd "$SHLIBS" && dpkg-shlibdeps -O -e"$PROGRAM_DIR/TROVManager" \
  -e"$PROGRAM_DIR/libcelledit.so" | sed -n 's/^shlibs:Depends=//p')

# The package that holds a Qt plugin on this system.
plugin_owner() {
  local owner
  owner=$(dpkg -S "*/qt6/plugins/$1" 2>/dev/null | head -n 1 | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "package.sh: no installed package holds the Qt plugin $1" >&2
    exit 1
  fi
  echo "$owner"
}
# Appends a package to a comma-separated list unless it is there already.
add_once() {
  case ", $1," in
    ", ,") echo "$2" ;;
    *", $2 "* | *", $2,"*) echo "$1" ;;
    *) echo "$1, $2" ;;
  esac
}

# The Qt plugins loaded at run time that every display needs: X11's, and the print system's.
for plugin in platforms/libqxcb.so printsupport/libcupsprintersupport.so; do
  DEPENDS=$(add_once "$DEPENDS" "$(plugin_owner "$plugin")")
done
# Wayland's display plugin is only recommended: it brings a dozen packages (Qt Quick, QML, the
# Wayland compositor library) onto every PC, those that run X11 too, and without it Qt runs the
# program on a Wayland desktop through XWayland. Installed, Qt takes it on a Wayland desktop.
RECOMMENDS=
for plugin in platforms/libqwayland-generic.so wayland-shell-integration/libxdg-shell.so; do
  RECOMMENDS=$(add_once "$RECOMMENDS" "$(plugin_owner "$plugin")")
done

# The fonts the program asks for by name, by the packages whose fonts fontconfig gives in their
# place. The printed pages, the print previews, the velocity report and the chart readouts are
# laid out in "Arial": Liberation Sans has its widths, and fontconfig's metric aliases give it for
# Arial (from either package; fonts-liberation2 is the maintained one). The icon and toolbar
# pictures name "DejaVu Sans"; the waveform control's "Tahoma" and the menu font dialog's
# "Microsoft Sans Serif" have no metric twin in Debian and get the default sans-serif font, which
# is DejaVu Sans too. fontconfig itself is content with any one of several font packages, so
# DejaVu is named here rather than taken for granted.
for fonts in "fonts-liberation2 | fonts-liberation" fonts-dejavu-core; do
  DEPENDS=$(add_once "$DEPENDS" "$fonts")
done

# Installed-Size as dpkg-gencontrol reckons it: each file in whole KiB, anything else 1 KiB (du
# would give the blocks of the file system the package happens to be staged on).
INSTALLED_SIZE=$(cd "$STAGE" && find . -path ./DEBIAN -prune -o -printf '%y %s\n' |
  awk '$1 == "f" || $1 == "l" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')

mkdir -p "$STAGE/DEBIAN"
cat >"$STAGE/DEBIAN/control" <<EOF
Package: $NAME
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $INSTALLED_SIZE
Depends: $DEPENDS
Recommends: $RECOMMENDS
Suggests: unixodbc, odbc-postgresql | libsqliteodbc
Section: science
Priority: optional
Description: fetch, gauge, verify and export coating-thickness measurements
 TROV Manager is the desktop companion of the uTROV-TS ultrasonic
 coating-thickness gauge, with which paint shops measure every layer of a car
 body's coating.
 .
 It fetches job files of waveform records from the gauge over its USB network
 link, shows each waveform, finds the layer echoes automatically (Autogauge),
 verifies and prints records, manages calibration records and guide waves,
 computes layer velocities and exports the results as .prn and XML files and
 to the plant's database through ODBC. It also gauges a job unattended in
 batch mode.
EOF
if [ -e "$STAGE/etc" ]; then
  echo "package.sh: the install put files in /etc, where only the administrator's files lie" >&2
  exit 1
fi
(cd "$STAGE" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' |
  sort -z | xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
install -m 0755 dist/preinst dist/postinst dist/postrm "$STAGE/DEBIAN/"
chmod 0644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/md5sums"
# The install keeps the times of the source files, which are those of the checkout.
find "$STAGE" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

DEB=$OUT/${NAME}_${VERSION}_${ARCH}.deb
rm -f "$OUT"/${NAME}_*.deb
# dpkg-deb sorts the members and takes SOURCE_DATE_EPOCH for the archive's own times.
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >&2
echo "$DEB"
