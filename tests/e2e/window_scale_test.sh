#!/usr/bin/env bash
# A window that grows, Linux file names and a German keyboard: --scale 2 opens the window at
# 1600 x 1200 with the page drawn twice its size; resized, the page stays scaled by the largest
# whole factor that fits, centred, black around it; UTF-8 names are listed one cell per
# character; a typed ö and the AltGr characters reach the filter, Alt with a letter does not.
set -euo pipefail
source "$E2E_DIR/lib.sh"
E2E_SCREEN=1800x1400x24 e2e_setup
source "$E2E_DIR/app_lib.sh"
export LC_ALL=C.UTF-8  # ${text:from:count} counts characters

# Characters from..from+count-1 (from 1) of row N of a screen text.
cells() {
  local row
  row=$(app_row "$1" "$2")
  echo "${row:$3-1:$4}"
}

app_workspace
printf '../game\r\nlevels/\r\n' >"$start/bakeUI.ini"
for name in "h$(printf '\xc3\xb6')hle" "caf$(printf '\xc3\xa9_\xc3\xbc')ber_stra$(printf '\xc3\x9f')e" \
  "$(printf '\xe2\x82\xac')uro" hut plain; do
  printf '{\n}\n' >"$levels/$name.map"
done
shot=$game/shot.bmp

# The page as the window shows it: the window's picture, cut to the page's place and size and
# scaled down by the factor, read back as text.
window_text() {
  local factor=$1 x=$2 y=$3
  import -window "$wid" -depth 8 "png:$E2E_TMP/window.png" 2>>"$E2E_TMP/import.err" ||
    e2e_fail "cannot take a screenshot of window $wid"
  convert "$E2E_TMP/window.png" -crop "$((800 * factor))x$((600 * factor))+$x+$y" +repage \
    -sample "800x600!" -depth 8 "BMP3:$E2E_TMP/page.bmp"
  e2e_screen_text "$E2E_TMP/page.bmp"
}

window_shows() { [ "$(window_text "$@" 2>/dev/null)" = "$expected" ]; }

# The window's page, pixel for pixel, is F12's page drawn whole from the cells: what the window
# was sent row by row adds up to it at any factor.
window_is_shot() {
  local factor=$1 x=$2 y=$3
  import -window "$wid" -depth 8 "png:$E2E_TMP/window.png" 2>>"$E2E_TMP/import.err" || return 1
  convert "$E2E_TMP/window.png" -crop "$((800 * factor))x$((600 * factor))+$x+$y" +repage \
    -sample "800x600!" -depth 8 "png:$E2E_TMP/page.png" || return 1
  [ "$(compare -metric AE "$E2E_TMP/page.png" "$shot" null: 2>&1)" = 0 ]
}

# Every pixel of the window outside the page's place is black.
outside_is_black() {
  local factor=$1 x=$2 y=$3 colors
  colors=$(convert "$E2E_TMP/window.png" -fill black -draw \
    "rectangle $x,$y $((x + 800 * factor - 1)),$((y + 600 * factor - 1))" \
    -format '%k' info:)
  e2e_expect_eq "colours around the page" 1 "$colors"
  e2e_expect_eq "the corner pixel" "#000000" \
    "$(convert "$E2E_TMP/window.png" -format '#%[hex:p{0,0}]' info: | cut -c1-7)"
}

window_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
has_size() { [ "$(window_size)" = "$1" ]; }

e2e_spawn bakeui env -C "$start" "$BAKEUI" --scale 2
APP_PID=$E2E_PID
wid=$(e2e_wait_window "$APP_TITLE_PATTERN")
APP_WID=$wid
e2e_log "--scale 2: a 1600 x 1200 window, the page at twice its size"
e2e_expect_eq "window size" 1600x1200 "$(window_size)"
expected=$(app_screen "$shot")
e2e_expect_eq "F12 still saves the 800 x 600 page" 1440054 "$(stat -c %s "$shot")"
e2e_wait_until 10 "the window to show the page at twice its size" window_shows 2 0 0
e2e_expect_eq "map count" "5 map files found" "$(app_row "$expected" 34)"
e2e_expect_eq "a UTF-8 name, the columns after it in place" \
  "caf$(printf '\xc3\xa9_\xc3\xbc')ber_stra$(printf '\xc3\x9f')e            " \
  "$(cells "$expected" 9 1 28)"
e2e_expect_eq "its map date" "/" "$(cells "$expected" 9 31 1)"
e2e_expect_eq "a character without a glyph" "$(printf '\xe2\x96\xa0')uro" \
  "$(cells "$expected" 13 1 4)"

e2e_log "keys at twice the size: the rows sent add up to the page drawn whole"
e2e_key "$wid" Down Down Down Up
app_screen "$shot" >/dev/null
e2e_wait_until 10 "the window to show F12's page at twice its size" window_is_shot 2 0 0

e2e_log "resized to 1700 x 1300: still twice, centred, black around"
xdotool windowsize "$wid" 1700 1300
e2e_wait_until 10 "the window to be resized" has_size 1700x1300
e2e_wait_until 10 "the page centred at twice its size" window_shows 2 50 50
outside_is_black 2 50 50

e2e_log "resized to 1000 x 700: the page at its own size, centred"
xdotool windowsize "$wid" 1000 700
e2e_wait_until 10 "the window to be resized" has_size 1000x700
e2e_wait_until 10 "the page centred at its own size" window_shows 1 100 50
outside_is_black 1 100 50
e2e_key "$wid" Down Down Up
app_screen "$shot" >/dev/null
e2e_wait_until 10 "the window to show F12's page at its own size" window_is_shot 1 100 50

e2e_log "the window's pixels, at each size, are shared with the display alone"
e2e_expect_private_shm "$APP_PID"

e2e_log "a German keyboard: typed ö, AltGr+Q and AltGr+7; Alt+Q gives nothing"
xdotool windowsize "$wid" 800 600  # the shots read 800 x 600 from here on
e2e_wait_until 10 "the window to be resized" has_size 800x600
setxkbmap -display "$DISPLAY" de || e2e_fail "setxkbmap cannot load the German layout"
e2e_type "$wid" "h$(printf '\xc3\xb6')"
e2e_wait_screen "$wid" 10 '^1 map files found'
e2e_focus "$wid"
xdotool keydown ISO_Level3_Shift key q key 7 keyup ISO_Level3_Shift
xdotool keydown alt key q keyup alt
xdotool key BackSpace BackSpace BackSpace
e2e_wait_screen "$wid" 10 '^2 map files found'
e2e_expect_eq "the filter after ö, @, { and three Backspaces" "Available levels (levels/h*.map)" \
  "$(app_row "$(cat "$E2E_TMP/screen.txt")" 7)"
xdotool keydown ISO_Level3_Shift key q keyup ISO_Level3_Shift
e2e_wait_screen "$wid" 10 '^Available levels \(levels/h@\*\.map\)'

e2e_key "$wid" Escape
app_end_status
