#!/usr/bin/env bash
# `cmake --install` into a scratch DESTDIR: exactly the program, its manual page (free of
# warnings), a valid desktop entry that starts it in its own settings directory, and the icons.
source "$(dirname "$0")/lib.sh"
root=$PKG_TMP/root
DESTDIR=$root cmake --install "$BUILD_DIR" --prefix /usr >"$PKG_TMP/install.log" ||
  pkg_fail "install failed: $(cat "$PKG_TMP/install.log")"

actual=$(cd "$root/usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$(pkg_expected_files)" ] ||
  pkg_fail "installed files differ from the expected ones:$(diff <(pkg_expected_files) <(echo "$actual"))"

[ -x "$root/usr/bin/bakeUI" ] || pkg_fail "the program is not executable"
version=$("$root/usr/bin/bakeUI" --version)
[ "$version" = "bakeUI 0.15" ] || pkg_fail "the installed program says '$version'"

# The page as written and as installed: man reports what groff warns about on stderr.
for page in "$SOURCE_DIR/dist/bakeUI.1" "$root/usr/share/man/man1/bakeUI.1.gz"; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$PKG_TMP/page.txt")
  [ -z "$warnings" ] || pkg_fail "$page: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES COMPILER "EXIT STATUS"; do
    grep -q "^$section\$" "$PKG_TMP/page.txt" || pkg_fail "$page: no $section section"
  done
done
grep -q -- '--user-config' "$PKG_TMP/page.txt" || pkg_fail "the manual page lacks --user-config"

entry=$root/usr/share/applications/bakeUI.desktop
# Hints (two main categories, which the entry asks for on purpose) are not faults.
report=$(desktop-file-validate "$entry" 2>&1) || pkg_fail "desktop entry: $report"
! grep -qE '(error|warning):' <<<"$report" || pkg_fail "desktop entry: $report"
for line in "Exec=bakeUI --user-config" "Terminal=false" "Icon=bakeUI" "Type=Application"; do
  grep -qx -- "$line" "$entry" || pkg_fail "desktop entry lacks '$line'"
done
grep -qE '^Categories=(.*;)?Development;' "$entry" || pkg_fail "desktop entry: not Development"
grep -qE '^Categories=(.*;)?Game;' "$entry" || pkg_fail "desktop entry: not Game"

for size in 48 128; do
  pkg_check_icon "$root/usr/share/icons/hicolor/${size}x${size}/apps/bakeUI.png" "$size"
done
echo "install: $(pkg_expected_files | wc -l) files checked"
