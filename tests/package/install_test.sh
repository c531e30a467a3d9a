#!/usr/bin/env bash
# `make install` into a scratch DESTDIR under the default prefix: exactly the program, its
# manual page (free of warnings, naming every environment variable the program reads), a valid
# desktop entry that starts it in its own settings directory, the icons and the documents; then
# `make uninstall` removes every one of those files and nothing else.
source "$(dirname "$0")/lib.sh"
root=$PKG_TMP/root
prefix=$root/usr/local
make_here() { make -C "$SOURCE_DIR" --no-print-directory INSTALL_BUILD="$BUILD_DIR" DESTDIR="$root" "$@"; }
make_here install >"$PKG_TMP/install.log" 2>&1 || pkg_fail "make install failed: $(cat "$PKG_TMP/install.log")"

installed_files() { (cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort); }
actual=$(installed_files)
[ "$actual" = "$(pkg_expected_files)" ] ||
  pkg_fail "installed files differ from the expected ones:$(diff <(pkg_expected_files) <(echo "$actual"))"

[ -x "$prefix/bin/bakeUI" ] || pkg_fail "the program is not executable"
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
head -1 "$BUILD_DIR/generated/bakeUI.1" | grep -qF "\"bakeUI $BAKEUI_VERSION\"" ||
  pkg_fail "the manual page's version is not $BAKEUI_VERSION: $(head -1 "$BUILD_DIR/generated/bakeUI.1")"
pkg_check_gzip "$prefix/share/man/man1/bakeUI.1.gz"

# Every variable the shipped program reads itself is told of under ENVIRONMENT.
environment=$(sed -n '/^ENVIRONMENT$/,/^EXIT STATUS$/p' "$PKG_TMP/page.txt")
variables=$(grep -rhoE '[gG]etenv\("[A-Z_]+"\)' "$SOURCE_DIR/src" --include='*.cpp' \
  --exclude='*_test.cpp' --exclude='*_fuzz.cpp' --exclude-dir=testing | grep -oE '"[A-Z_]+"' | tr -d '"' | sort -u)
[ -n "$variables" ] || pkg_fail "found no getenv in the program's sources"
for variable in $variables; do
  grep -qw "$variable" <<<"$environment" || pkg_fail "ENVIRONMENT does not name $variable"
done

entry=$prefix/share/applications/bakeUI.desktop
# Hints (two main categories, which the entry asks for on purpose) are not faults.
report=$(desktop-file-validate "$entry" 2>&1) || pkg_fail "desktop entry: $report"
! grep -qE '(error|warning):' <<<"$report" || pkg_fail "desktop entry: $report"
for line in "Exec=bakeUI --user-config" "Terminal=false" "Icon=bakeUI" "Type=Application"; do
  grep -qx -- "$line" "$entry" || pkg_fail "desktop entry lacks '$line'"
done
grep -qE '^Categories=(.*;)?Development;' "$entry" || pkg_fail "desktop entry: not Development"
grep -qE '^Categories=(.*;)?Game;' "$entry" || pkg_fail "desktop entry: not Game"

for size in 48 128; do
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
echo "install: $(pkg_expected_files | wc -l) files checked, and removed again"
