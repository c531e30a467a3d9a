#!/usr/bin/env bash
# The release tarball as a distribution takes it: `make dist` gives the same bytes twice (two
# runs, two umasks, two time zones) with a SHA-256 that checks, holding exactly the tracked
# files; unpacked, `dpkg-buildpackage -us -uc -b` run by a plain user with fakeroot builds the
# .deb, the unit tests run on the way, and lintian finds no error and no warning in it.
source "$(dirname "$0")/lib.sh"
version=${BAKEUI_VERSION:?BAKEUI_VERSION is the project version}
name=bakeui-$version
if ! git -C "$SOURCE_DIR" rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIP: not a git checkout this user may read: make dist lists the tracked files with git"
  exit 77
fi

(umask 022 && TZ=UTC0 "$SOURCE_DIR/scripts/make-dist" "$PKG_TMP/one" >/dev/null) ||
  pkg_fail "make-dist failed"
(umask 077 && TZ=Pacific/Kiritimati "$SOURCE_DIR/scripts/make-dist" "$PKG_TMP/two" >/dev/null) ||
  pkg_fail "make-dist failed under umask 077"
tarball=$PKG_TMP/one/$name.tar.gz
cmp "$tarball" "$PKG_TMP/two/$name.tar.gz" || pkg_fail "two runs of make-dist differ"
(cd "$PKG_TMP/one" && sha256sum --quiet -c "$name.tar.gz.sha256") || pkg_fail "the SHA-256 does not check"
listed=$(tar -tzf "$tarball" | sed "s|^$name/||")
tracked=$(git -C "$SOURCE_DIR" ls-files | sort)
[ "$listed" = "$tracked" ] ||
  pkg_fail "the tarball's files are not the tracked ones: $(diff <(echo "$tracked") <(echo "$listed"))"
epoch=$(git -C "$SOURCE_DIR" log -1 --format=%ct)
entries=$(tar -tvzf "$tarball" --numeric-owner --full-time |
  awk '{ print $2, $4, $5 }' | sort -u | tr '\n' ' ')
[ "$entries" = "0/0 $(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S') " ] ||
  pkg_fail "owners and dates are '$entries', not 0/0 and the last commit's"

# Unpacked and built by a plain user: 65534 when run as root, else the user running it.
work=$PKG_TMP/build
mkdir -p "$work/home"
tar -C "$work" -xzf "$tarball"
as_builder=()
if [ "$(id -u)" = 0 ]; then
  chown -R 65534:65534 "$work"
  chmod 0755 "$PKG_TMP"
  as_builder=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
(cd "$work/$name" && "${as_builder[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home" LC_ALL=C.UTF-8 \
  DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b -rfakeroot \
  >"$work/build.log" 2>&1) || pkg_fail "dpkg-buildpackage failed: $(tail -40 "$work/build.log")"
deb=$work/bakeui_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || pkg_fail "no $(basename "$deb"); made: $(ls "$work")"
ran=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/build.log")
[ -n "$ran" ] && [ "$ran" -gt 100 ] ||
  pkg_fail "the unit tests did not run at build time: $(grep -i 'tests' "$work/build.log" | tail -5)"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || pkg_fail "version $(dpkg-deb --field "$deb" Version)"

# Root is warned about on stderr; the tags are on stdout.
tags=$(lintian -I --pedantic --tag-display-limit 0 "$deb" 2>/dev/null) || pkg_fail "lintian failed: $tags"
! grep -E '^[EW]: ' <<<"$tags" || pkg_fail "lintian: $tags"
[ -z "$tags" ] || echo "lintian's other tags: $tags"
echo "source package: $(basename "$deb") built by $(stat -c %u "$work/$name"), $ran unit tests run"
