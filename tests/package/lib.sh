# Shared by the install and package checks; source it from a *_test.sh (bash).
#   pkg_fail MESSAGE     prints "FAIL: MESSAGE" on stderr and exits 1
#   pkg_expected_files   the installed files, one a line, relative to the prefix
#   pkg_check_icon FILE SIZE
#                        a valid, deflated PNG of SIZE x SIZE holding the screen's cyan and black
#   pkg_check_gzip FILE  made with gzip -9n: no name and no date in its header
#   pkg_check_version PROGRAM
#                        PROGRAM --version says this version and the licence lines
# Needs $BUILD_DIR, $SOURCE_DIR and $BAKEUI_VERSION (set by CTest); leaves a private temp dir
# in $PKG_TMP.
set -euo pipefail

pkg_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

PKG_TMP=$(mktemp -d)
trap 'rm -rf "$PKG_TMP"' EXIT

pkg_expected_files() {
  printf '%s\n' \
    bin/bakeUI \
    share/applications/bakeUI.desktop \
    share/doc/bakeui/changelog.gz \
    share/doc/bakeui/copyright \
    share/icons/hicolor/128x128/apps/bakeUI.png \
    share/icons/hicolor/48x48/apps/bakeUI.png \
    share/man/man1/bakeUI.1.gz
}

pkg_check_icon() {
  local file=$1 size=$2 info colors
  # ImageMagick checks every chunk's CRC and the zlib stream's checksum as it decodes.
  info=$(identify -regard-warnings -format '%m %w %h' "$file") || pkg_fail "$file: not a valid image"
  [ "$info" = "PNG $size $size" ] || pkg_fail "$file: '$info', not a $size x $size PNG"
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
