# Shared by the install and package checks; source it from a *_test.sh (bash).
#   pkg_fail MESSAGE     prints "FAIL: MESSAGE" on stderr and exits 1
#   pkg_expected_files   the installed files, one a line, relative to the prefix
#   pkg_check_icon FILE SIZE
#                        a valid PNG of SIZE x SIZE holding the screen's cyan and black
# Needs $BUILD_DIR and $SOURCE_DIR (set by CTest); leaves a private temp dir in $PKG_TMP.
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
}
