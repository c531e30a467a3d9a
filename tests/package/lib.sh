# Shared by the install and package checks; source it from a *_test.sh (bash).
#   pkg_fail MESSAGE     prints "FAIL: MESSAGE" on stderr and exits 1
#   pkg_expected_files   the installed files, one a line, relative to the prefix
#   pkg_wrong_modes DIR  the entries below DIR whose mode is not 0755 (directories, programs)
#                        or 0644 (other files), one a line
#   pkg_check_icon FILE SIZE
#                        a valid, deflated PNG of SIZE x SIZE with an alpha channel, holding the
#                        screen's cyan and black
#   pkg_check_gzip FILE  made with gzip -9n: no name and no date in its header
#   pkg_check_version PROGRAM
#                        PROGRAM --version says this version and the licence lines
# Needs $BUILD_DIR, $SOURCE_DIR and $BAKEUI_VERSION (set by CTest); leaves a private temp dir
# in $PKG_TMP.
set -euo pipefail
export LC_ALL=C  # one sort order, whoever runs it

pkg_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

PKG_TMP=$(mktemp -d)
trap 'rm -rf "$PKG_TMP"' EXIT

pkg_icon_sizes="16 32 48 128 256"

pkg_expected_files() {
  {
    printf '%s\n' \
      bin/bakeUI \
      share/applications/org.bakeui.bakeui.desktop \
      share/doc/bakeui/changelog.gz \
      share/doc/bakeui/copyright \
      share/man/man1/bakeUI.1.gz \
      share/metainfo/org.bakeui.bakeui.metainfo.xml
    for size in $pkg_icon_sizes; do echo "share/icons/hicolor/${size}x${size}/apps/bakeUI.png"; done
  } | sort
}

# Every entry of a tree (a directory, or a package's listing on stdin with "tar -tv") that is
# not 0755 for a directory or a program under bin/, 0644 for any other file.
pkg_wrong_modes() {
  find "$1" -mindepth 1 \( -type d ! -perm 0755 \) -o \
    \( -type f -path '*/bin/*' ! -perm 0755 \) -o \( -type f ! -path '*/bin/*' ! -perm 0644 \) |
    sed "s|^$1/||"
}

pkg_check_icon() {
  local file=$1 size=$2 info colors
  # ImageMagick checks every chunk's CRC and the zlib stream's checksum as it decodes.
  info=$(identify -regard-warnings -format '%m %w %h' "$file") || pkg_fail "$file: not a valid image"
  [ "$info" = "PNG $size $size" ] || pkg_fail "$file: '$info', not a $size x $size PNG"
  [ "$(identify -format '%[channels]' "$file")" = srgba ] || pkg_fail "$file: no alpha channel"
  colors=$(convert "$file" -format '%c' histogram:info:- | grep -oE '#[0-9A-F]{6}' | sort | tr '\n' ' ')
  [ "$colors" = "#000000 #00FFFF " ] || pkg_fail "$file: colours are $colors, not black and cyan"
  # A stored (not deflated) picture is 3 bytes a pixel; this one is a few hundred bytes.
  [ "$(stat -c %s "$file")" -lt 2048 ] || pkg_fail "$file: $(stat -c %s "$file") bytes, not compressed"
}

pkg_check_gzip() {
  local header
  gzip -t "$1" || pkg_fail "$1: not a valid gzip file"
  header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
  # Magic, deflate, no flags (no name), a zero date, maximal compression (02), any OS.
  [ "${header:0:18}" = 1f8b08000000000002 ] || pkg_fail "$1: not made with gzip -9n: $header"
}

pkg_check_version() {
  local text
  text=$("$1" --version) || pkg_fail "$1 --version failed"
  [ "$(head -1 <<<"$text")" = "bakeUI ${BAKEUI_VERSION:?}" ] || pkg_fail "$1 says '$text'"
  grep -qx 'License MIT: <https://opensource.org/licenses/MIT>.' <<<"$text" ||
    pkg_fail "$1 --version names no licence: $text"
}
