#!/usr/bin/env bash
# Fullscreen: the window covers the screen and asks the window manager for fullscreen; the page
# sits in its middle at the largest whole factor that fits, black around it, and keys and the
# close button work as in a window.
set -euo pipefail
source "$E2E_DIR/lib.sh"
E2E_SCREEN=1800x1400x24 e2e_setup
check=${E2E_BIN_screen_check:?the screen_check program}
out=$E2E_TMP/check.out

e2e_spawn check "$check" --fullscreen "$E2E_TMP/page.bmp"
pid=$E2E_PID
wid=$(e2e_wait_window "bakeUI screen check")
e2e_wait_lines "$out" 1

e2e_log "the window covers the screen and is marked fullscreen"
geometry=$(xwininfo -id "$wid" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
  /Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h "+" x "+" y }')
e2e_expect_eq "the window's geometry" 1800x1400+0+0 "$geometry"
xprop -id "$wid" _NET_WM_STATE | grep -q '_NET_WM_STATE_FULLSCREEN' ||
  e2e_fail "no fullscreen state: $(xprop -id "$wid" _NET_WM_STATE)"

# The page's place at twice its size, scaled down, read back as text with its colours.
page_shown() {
  import -window "$wid" -depth 8 "png:$E2E_TMP/window.png" 2>>"$E2E_TMP/import.err" || return 1
  convert "$E2E_TMP/window.png" -crop 1600x1200+100+100 +repage -sample '800x600!' -depth 8 \
    "BMP3:$E2E_TMP/shown.bmp" || return 1
  [ "$("$SHOT2TEXT" "$E2E_TMP/shown.bmp" --colors 2>/dev/null)" = "$expected" ]
}
e2e_log "the page at twice its size in the middle, black around"
expected=$(e2e_screen_text "$E2E_TMP/page.bmp" --colors)
e2e_wait_until 10 "the page centred at twice its size" page_shown
colors=$(convert "$E2E_TMP/window.png" -fill black -draw "rectangle 100,100 1699,1299" -format '%k' info:)
e2e_expect_eq "colours around the page" 1 "$colors"
e2e_expect_private_shm "$pid"

e2e_log "keys arrive and the close button gives the close key"
e2e_key "$wid" F2 Return
e2e_wait_lines "$out" 3
e2e_expect_eq "the keys received" "ff 3c
0d" "$(sed -n '2,3p' "$out")"
e2e_close "$wid"
e2e_close "$wid"
e2e_wait_exit "$pid" 10
e2e_expect_eq "screen_check's exit status" 0 "$E2E_STATUS"
e2e_expect_eq "screen_check's error output" "" "$(cat "$E2E_TMP/check.err")"
e2e_log "passed"
