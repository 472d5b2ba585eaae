#!/usr/bin/env bash
# Builds the release program with Debian's build flags and makes the Debian package "trovmanager"
# of it in build/package/. The package's path is the last line printed.
#
# The package holds what "cmake --install" puts below /usr and /etc. It depends on the libraries
# the program and its cell editor link (as dpkg-shlibdeps finds them) and on the Qt plugins that
# Qt loads at run time and no library scan finds: the X11 and Wayland display plugins and the
# print-system plugin. It runs no script of its own: the desktop's triggers bring the menu, the
# file types and the icon caches up to date.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-deps.sh >&2

OUT=$PWD/build/package
BUILD=$OUT/release
STAGE=$OUT/root
NAME=trovmanager
MAINTAINER="ZOM <trovmanager@zom.example>"

# Debian's hardening and optimisation flags, as a package of the distribution is built with.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTROV_TESTS=OFF -DTROV_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >&2
cmake --build "$BUILD" -j "$(nproc)" >&2

rm -rf "$STAGE"
DESTDIR="$STAGE" cmake --install "$BUILD" --strip >&2
find "$STAGE" -type d -exec chmod 0755 {} +
PROGRAM_DIR=$STAGE/usr/lib/$NAME
# The compiler's notes are of no use in an installed program.
strip --remove-section=.comment --remove-section=.note "$PROGRAM_DIR/TROVManager"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$PROGRAM_DIR/libcelledit.so"

VERSION=$("$PROGRAM_DIR/TROVManager" --version | awk '{print $NF}')
ARCH=$(dpkg --print-architecture)

# The libraries the program and the cell editor link. dpkg-shlibdeps reads a source package's
# control file; a minimal one stands in for it.
SHLIBS=$OUT/shlibs
rm -rf "$SHLIBS"
mkdir -p "$SHLIBS/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NAME" "$NAME" >"$SHLIBS/debian/control"
DEPENDS=$(cd "$SHLIBS" && dpkg-shlibdeps -O -e"$PROGRAM_DIR/TROVManager" \
  -e"$PROGRAM_DIR/libcelledit.so" | sed -n 's/^shlibs:Depends=//p')

# The Qt plugins loaded at run time, named by the packages that hold them on this system.
for plugin in platforms/libqxcb.so platforms/libqwayland-generic.so \
  wayland-shell-integration/libxdg-shell.so printsupport/libcupsprintersupport.so; do
  owner=$(dpkg -S "*/qt6/plugins/$plugin" 2>/dev/null | head -n 1 | cut -d: -f1) || true
  if [ -z "$owner" ]; then
    echo "package.sh: no installed package holds the Qt plugin $plugin" >&2
    exit 1
  fi
  case ", $DEPENDS," in
    *", $owner "* | *", $owner,"*) ;;
    *) DEPENDS="$DEPENDS, $owner" ;;
  esac
done

mkdir -p "$STAGE/DEBIAN"
cat >"$STAGE/DEBIAN/control" <<EOF
Package: $NAME
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $(du -sk --exclude=DEBIAN "$STAGE" | cut -f1)
Depends: $DEPENDS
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
(cd "$STAGE" && find etc -type f -printf '/%p\n' | sort) >"$STAGE/DEBIAN/conffiles"
(cd "$STAGE" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
chmod 0644 "$STAGE/DEBIAN/control" "$STAGE/DEBIAN/conffiles" "$STAGE/DEBIAN/md5sums"

DEB=$OUT/${NAME}_${VERSION}_${ARCH}.deb
rm -f "$OUT"/${NAME}_*.deb
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >&2
echo "$DEB"
