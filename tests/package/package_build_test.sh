#!/usr/bin/env bash
# The package as `make package` builds it, from two copies of the source at two paths under two
# umasks: the same .deb bit for bit, and lintian (when installed) reports no error, no warning,
# no hardening tag.
source "$(dirname "$0")/lib.sh"
version=${BAKEUI_VERSION:?BAKEUI_VERSION is the project version}
deb_name=bakeui_${version}_$(dpkg --print-architecture).deb

# The source as a commit of the working tree would hold it, without git metadata: its dates
# then come from the changelog, the same in both.
# Without a usable git (no metadata, or a tree of another owner), all but build/ and .git.
copy_source() {
  mkdir -p "$1"
  if files=$(git -C "$SOURCE_DIR" ls-files -z --cached --others --exclude-standard 2>/dev/null |
    tr '\0' '\n') && [ -n "$files" ]; then
    # A file deleted but not yet committed is listed and cannot be copied: left out.
    (cd "$SOURCE_DIR" && tr '\n' '\0' <<<"$files" | xargs -0 cp --parents -t "$1" 2>/dev/null) || true
  else
    tar -C "$SOURCE_DIR" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
  fi
  [ -f "$1/CMakeLists.txt" ] || pkg_fail "could not copy the source to $1"
}

build_package() {
  local source=$1
  copy_source "$source"
  (umask "$2" && CMAKE_BUILD_PARALLEL_LEVEL=8 make -C "$source" --no-print-directory package \
    >"$PKG_TMP/build.log" 2>&1) ||
    pkg_fail "package build in $source failed: $(tail -20 "$PKG_TMP"/*.log)"
  [ -f "$source/build/package/$deb_name" ] || pkg_fail "no $deb_name in $source/build/package"
}

first=$PKG_TMP/one/bakeui
second=$PKG_TMP/another-place/src/bakeui-$version
build_package "$first" 022
build_package "$second" 077
cmp "$first/build/package/$deb_name" "$second/build/package/$deb_name" ||
  pkg_fail "two builds at two paths and umasks differ: $(diff <(dpkg-deb -c "$first/build/package/$deb_name") \
    <(dpkg-deb -c "$second/build/package/$deb_name"))"
dpkg-deb --fsys-tarfile "$first/build/package/$deb_name" | tar -xO ./usr/bin/bakeUI |
  grep -qaF "$PKG_TMP" && pkg_fail "the program holds a path of the build"

if command -v lintian >/dev/null; then
  # Root is warned about on stderr; the tags are on stdout.
  tags=$(lintian -I --pedantic --tag-display-limit 0 "$first/build/package/$deb_name" 2>/dev/null) ||
    pkg_fail "lintian failed: $tags"
  ! grep -E '^[EW]: |hardening-' <<<"$tags" || pkg_fail "lintian: $tags"
  [ -z "$tags" ] || echo "lintian's other tags: $tags"
else
  echo "lintian is not installed: not run"
fi
echo "package build: $deb_name, $(stat -c %s "$first/build/package/$deb_name") bytes, the same twice"
