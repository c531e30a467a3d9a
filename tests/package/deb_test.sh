#!/usr/bin/env bash
# cpack -G DEB from this build: bakeui_<version>_<arch>.deb holding the installed files under
# /usr, with the library packages it needs computed (SDL2 and the C++ runtime at least).
source "$(dirname "$0")/lib.sh"
cpack -G DEB -B "$PKG_TMP" --config "$BUILD_DIR/CPackConfig.cmake" >"$PKG_TMP/cpack.log" 2>&1 ||
  pkg_fail "cpack failed: $(cat "$PKG_TMP/cpack.log")"
deb=$PKG_TMP/bakeui_0.15_$(dpkg --print-architecture).deb
[ -f "$deb" ] || pkg_fail "no $(basename "$deb"); made: $(ls "$PKG_TMP")"

listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort)
[ "$listed" = "$(pkg_expected_files)" ] ||
  pkg_fail "the package's files differ:$(diff <(pkg_expected_files) <(echo "$listed"))"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = bakeui ] || pkg_fail "package name '$(field Package)'"
[ "$(field Version)" = 0.15 ] || pkg_fail "version '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || pkg_fail "architecture"
depends=$(field Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libsdl2-2.0-0; do
  grep -qxF "$library" <<<"$names" || pkg_fail "Depends lacks $library: $depends"
done
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || pkg_fail "control fields missing"

# The program in the package is the one built here, and it runs.
mkdir "$PKG_TMP/unpacked"
dpkg-deb -x "$deb" "$PKG_TMP/unpacked"
[ "$("$PKG_TMP/unpacked/usr/bin/bakeUI" --version)" = "bakeUI 0.15" ] ||
  pkg_fail "the packaged program does not run"
pkg_check_icon "$PKG_TMP/unpacked/usr/share/icons/hicolor/128x128/apps/bakeUI.png" 128
echo "deb: $(basename "$deb"), Depends: $depends"
