#!/usr/bin/env bash
# cpack -G DEB from this build: bakeui_<version>_<arch>.deb holding the installed files under
# /usr, with the library packages it needs computed (SDL2 and the C++ runtime at least), its
# control fields as a distribution takes them, its documents readable, its dates the source's.
source "$(dirname "$0")/lib.sh"
# A umask that would hide the package's directories from everyone but root, were it let through.
umask 077
cpack -G DEB -B "$PKG_TMP" --config "$BUILD_DIR/CPackConfig.cmake" >"$PKG_TMP/cpack.log" 2>&1 ||
  pkg_fail "cpack failed: $(cat "$PKG_TMP/cpack.log")"
deb=$PKG_TMP/bakeui_${BAKEUI_VERSION:?}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || pkg_fail "no $(basename "$deb"); made: $(ls "$PKG_TMP")"

listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort)
[ "$listed" = "$(pkg_expected_files)" ] ||
  pkg_fail "the package's files differ:$(diff <(pkg_expected_files) <(echo "$listed"))"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = bakeui ] || pkg_fail "package name '$(field Package)'"
[ "$(field Version)" = "$BAKEUI_VERSION" ] || pkg_fail "version '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || pkg_fail "architecture"
[ "$(field Section)" = devel ] || pkg_fail "section '$(field Section)'"
depends=$(field Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libsdl2-2.0-0 libinih1; do
  grep -qxF "$library" <<<"$names" || pkg_fail "Depends lacks $library: $depends"
done
[ -n "$(field Maintainer)" ] || pkg_fail "no Maintainer"
# The summary once, then the long text, each of its lines indented by one blank.
description=$(field Description)
summary=$(head -1 <<<"$description")
[ -n "$summary" ] && [ "$(grep -cxF " $summary" <<<"$description")" = 0 ] &&
  [ "$(grep -cF "$summary" <<<"$description")" = 1 ] || pkg_fail "the summary repeats: $description"
! tail -n +2 <<<"$description" | grep -qv '^ [^ ]' || pkg_fail "long description lines: $description"

# Every entry's date is the source's: SOURCE_DATE_EPOCH, the last commit's, or the changelog's.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$SOURCE_DIR" log -1 --format=%ct 2>/dev/null ||
  dpkg-parsechangelog -l "$SOURCE_DIR/dist/changelog" -STimestamp)}
dates=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time --numeric-owner |
  awk '{print $4 " " $5}' | sort -u | tr '\n' ' ')
[ "$dates" = "$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S') " ] ||
  pkg_fail "the entries' dates are $dates, not those of $epoch"

# 0755 directories and programs, 0644 files, as dpkg then makes them.
wrong=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '
  ($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $6 ~ /\/bin\// && $1 != "-rwxr-xr-x") ||
  ($1 ~ /^-/ && $6 !~ /\/bin\// && $1 != "-rw-r--r--") { print $1, $6 }')
[ -z "$wrong" ] || pkg_fail "entries of the wrong mode: $wrong"

mkdir "$PKG_TMP/unpacked"
dpkg-deb -x "$deb" "$PKG_TMP/unpacked"
doc=$PKG_TMP/unpacked/usr/share/doc/bakeui

# The copyright in the machine-readable format: the project under MIT (Expat), the embedded
# glyphs under CC BY-SA 4.0 with their author and origin, each licence's text in the file, and
# every file pattern one of the source tree (the glyphs are made in the build, from a font
# outside it, so they are told of in the header).
copyright=$doc/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  pkg_fail "copyright: not the machine-readable format"
stanza() { awk -v first="$1" 'BEGIN{RS=""} index($0, first) == 1' "$copyright"; }
grep -qx 'License: Expat' <<<"$(stanza 'Files: *')" || pkg_fail "copyright: the project's stanza"
header=$(stanza 'Format: ')
grep -qE '^(Copyright:)? +2015-2016 VileR$' <<<"$header" || pkg_fail "copyright: the glyphs' author"
grep -qx 'License: Expat and CC-BY-SA-4.0' <<<"$header" || pkg_fail "copyright: the whole's licences"
grep -qF 'https://int10h.org/oldschool-pc-fonts/' <<<"$header" || pkg_fail "copyright: the font's origin"
while read -r line; do
  set -f  # the patterns are the file's, not this directory's
  read -r -a patterns <<<"$line"
  set +f
  for pattern in "${patterns[@]}"; do
    compgen -G "$SOURCE_DIR/$pattern" >/dev/null || pkg_fail "copyright: '$pattern' is no path of the source"
  done
done < <(sed -n 's/^Files: //p' "$copyright")
grep -qF 'Permission is hereby granted, free of charge' <<<"$(stanza 'License: Expat')" ||
  pkg_fail "copyright: the MIT licence's text"
grep -qF 'Attribution-ShareAlike 4.0 International Public License' <<<"$(stanza 'License: CC-BY-SA-4.0')" ||
  pkg_fail "copyright: the CC BY-SA 4.0 licence's text"
cmp -s <(sed -n '/^Permission/,$p' "$SOURCE_DIR/LICENSE" | tr -s ' \n' ' ') \
  <(stanza 'License: Expat' | tail -n +2 | sed 's/^ //; s/^\.$//' | tr -s ' \n' ' ') ||
  pkg_fail "copyright: the MIT text differs from LICENSE"

# The changelog, compressed repeatably, its newest entry this version.
pkg_check_gzip "$doc/changelog.gz"
zcat "$doc/changelog.gz" | head -1 | grep -q "^bakeui ($BAKEUI_VERSION) " ||
  pkg_fail "changelog: the newest entry is not $BAKEUI_VERSION"
cmp -s <(zcat "$doc/changelog.gz") "$SOURCE_DIR/dist/changelog" || pkg_fail "changelog: not the repository's"

# The program in the package is the one built here, and it runs.
pkg_check_version "$PKG_TMP/unpacked/usr/bin/bakeUI"
for size in $pkg_icon_sizes; do
  pkg_check_icon "$PKG_TMP/unpacked/usr/share/icons/hicolor/${size}x${size}/apps/bakeUI.png" "$size"
done
echo "deb: $(basename "$deb"), Depends: $depends"
