#!/usr/bin/env bash
# `make install` into a scratch DESTDIR under the default prefix, under a umask that would hide
# it from other users: exactly the program (stripped), its manual page (free of warnings, naming
# every environment variable the program reads), a valid desktop entry that starts it in its
# own settings directory, valid metainfo, the icons and the documents, each with the mode a
# distribution gives it; then `make uninstall` removes every one of those files and the
# project's own directories, and nothing else.
source "$(dirname "$0")/lib.sh"
root=$PKG_TMP/root
prefix=$root/usr/local
make_here() { make -C "$SOURCE_DIR" --no-print-directory INSTALL_BUILD="$BUILD_DIR" DESTDIR="$root" "$@"; }
(umask 077 && make_here install >"$PKG_TMP/install.log" 2>&1) ||
  pkg_fail "make install failed: $(cat "$PKG_TMP/install.log")"
wrong=$(pkg_wrong_modes "$root")
[ -z "$wrong" ] || pkg_fail "under umask 077, wrong modes: $(cd "$root" && ls -ld $wrong)"

installed_files() { (cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort); }
actual=$(installed_files)
[ "$actual" = "$(pkg_expected_files)" ] ||
  pkg_fail "installed files differ from the expected ones:$(diff <(pkg_expected_files) <(echo "$actual"))"

[ -x "$prefix/bin/bakeUI" ] || pkg_fail "the program is not executable"
! readelf -S "$prefix/bin/bakeUI" | grep -qE '\.debug_|\.symtab' || pkg_fail "the program is not stripped"
pkg_check_version "$prefix/bin/bakeUI"

# The page as generated and as installed: man reports what groff warns about on stderr.
for page in "$BUILD_DIR/generated/bakeUI.1" "$prefix/share/man/man1/bakeUI.1.gz"; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$PKG_TMP/page.txt")
  [ -z "$warnings" ] || pkg_fail "$page: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES COMPILER ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$section\$" "$PKG_TMP/page.txt" || pkg_fail "$page: no $section section"
  done
done
grep -q -- '--user-config' "$PKG_TMP/page.txt" || pkg_fail "the manual page lacks --user-config"
# The page's keys are --help's, both made from the key table the F1 page is drawn from.
keys_section=$(sed -n '/^KEYS$/,/^FILES$/p' "$PKG_TMP/page.txt")
help_keys=$("$prefix/bin/bakeUI" --help | sed -n '/^Level browser:$/,/^$/p' | sed -n 's/^  \([^ -][^ ]*\( [^ ]\+\)*\)  .*/\1/p')
[ "$(wc -l <<<"$help_keys")" -gt 20 ] || pkg_fail "--help lists too few keys: $help_keys"
while IFS= read -r keys; do
  grep -qE "^ +$(sed 's/[+]/[+]/g' <<<"$keys")( |$)" <<<"$keys_section" ||
    pkg_fail "the manual page's KEYS lack '$keys'"
done <<<"$help_keys"
head -1 "$BUILD_DIR/generated/bakeUI.1" | grep -qF "\"bakeUI $BAKEUI_VERSION\"" ||
  pkg_fail "the manual page's version is not $BAKEUI_VERSION: $(head -1 "$BUILD_DIR/generated/bakeUI.1")"
pkg_check_gzip "$prefix/share/man/man1/bakeUI.1.gz"
# mandoc is stricter than groff: a date it cannot read, a macro out of place.
lint=$(mandoc -Tlint -W style "$BUILD_DIR/generated/bakeUI.1" 2>&1) || pkg_fail "mandoc: $lint"
[ -z "$lint" ] || pkg_fail "mandoc: $lint"

# Every variable the shipped program reads itself is told of under ENVIRONMENT.
environment=$(sed -n '/^ENVIRONMENT$/,/^EXIT STATUS$/p' "$PKG_TMP/page.txt")
variables=$(grep -rhoE '[gG]etenv\("[A-Z_]+"\)' "$SOURCE_DIR/src" --include='*.cpp' \
  --exclude='*_test.cpp' --exclude='*_fuzz.cpp' --exclude-dir=testing | grep -oE '"[A-Z_]+"' | tr -d '"' | sort -u)
[ -n "$variables" ] || pkg_fail "found no getenv in the program's sources"
for variable in $variables; do
  grep -qw "$variable" <<<"$environment" || pkg_fail "ENVIRONMENT does not name $variable"
done

entry=$prefix/share/applications/org.bakeui.bakeui.desktop
report=$(desktop-file-validate "$entry" 2>&1) || pkg_fail "desktop entry: $report"
[ -z "$report" ] || pkg_fail "desktop entry: $report"
for line in "Exec=bakeUI --user-config" "Terminal=false" "Icon=bakeUI" "Type=Application"; do
  grep -qx -- "$line" "$entry" || pkg_fail "desktop entry lacks '$line'"
done
# One main category, so that menus list it once.
main='AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility'
[ "$(sed -n 's/^Categories=//p' "$entry" | tr ';' '\n' | grep -cxE "$main")" = 1 ] ||
  pkg_fail "desktop entry: not one main category: $(grep ^Categories= "$entry")"
grep -qE '^Categories=(.*;)?Development;' "$entry" || pkg_fail "desktop entry: not Development"

# The software centre's record: valid, its id the entry's name, this version's release.
metainfo=$prefix/share/metainfo/org.bakeui.bakeui.metainfo.xml
report=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) ||
  pkg_fail "metainfo: $report"
grep -qF '<id>org.bakeui.bakeui</id>' "$metainfo" || pkg_fail "metainfo: the id"
grep -qF '<launchable type="desktop-id">org.bakeui.bakeui.desktop</launchable>' "$metainfo" ||
  pkg_fail "metainfo: the launchable is not the desktop entry"
grep -qF "<release version=\"$BAKEUI_VERSION\"" "$metainfo" || pkg_fail "metainfo: no $BAKEUI_VERSION release"

for size in $pkg_icon_sizes; do
  pkg_check_icon "$prefix/share/icons/hicolor/${size}x${size}/apps/bakeUI.png" "$size"
done

# Files of others beside ours, one of them a link to one of ours: uninstall leaves them.
echo mine >"$prefix/share/doc/bakeui/NOTES"
echo theirs >"$prefix/bin/other-tool"
ln -s bakeUI "$prefix/bin/bakeui-link"
make_here uninstall >"$PKG_TMP/uninstall.log" 2>&1 ||
  pkg_fail "make uninstall failed: $(cat "$PKG_TMP/uninstall.log")"
left=$(installed_files | tr '\n' ' ')
[ "$left" = "bin/bakeui-link bin/other-tool share/doc/bakeui/NOTES " ] ||
  pkg_fail "after uninstall: $left"
# The icons' directories were ours alone; the documents' still holds another's file.
left_dirs=$(cd "$prefix" && find share/icons share/doc -type d | sort | tr '\n' ' ')
[ "$left_dirs" = "share/doc share/doc/bakeui share/icons share/icons/hicolor " ] ||
  pkg_fail "directories after uninstall: $left_dirs"
rm "$prefix/share/doc/bakeui/NOTES"
make_here uninstall >"$PKG_TMP/uninstall.log" 2>&1 ||
  pkg_fail "a second make uninstall failed: $(cat "$PKG_TMP/uninstall.log")"
[ ! -e "$prefix/share/doc/bakeui" ] || pkg_fail "uninstall left the emptied share/doc/bakeui"
# Root installs a build that is there, and makes none: one made by root would be left in the
# user's build directory.
if [ "$(id -u)" = 0 ]; then
  ! make -C "$SOURCE_DIR" --no-print-directory INSTALL_BUILD="$PKG_TMP/unbuilt" DESTDIR="$root" \
    install >"$PKG_TMP/unbuilt.log" 2>&1 || pkg_fail "root's make install built: $(cat "$PKG_TMP/unbuilt.log")"
  grep -qF "run 'make install-build' first" "$PKG_TMP/unbuilt.log" || pkg_fail "$(cat "$PKG_TMP/unbuilt.log")"
  [ ! -e "$PKG_TMP/unbuilt" ] || pkg_fail "root's make install made $PKG_TMP/unbuilt"
fi
echo "install: $(pkg_expected_files | wc -l) files checked, and removed again"
