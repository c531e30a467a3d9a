#!/usr/bin/env bash
# A window made smaller than the page, as a tiling window manager does against the size hint:
# bakeUI goes on with the page shrunk inside it, black around; grown back, the page is whole.
set -euo pipefail
source "$E2E_DIR/lib.sh"
E2E_SCREEN=1280x1024x24 e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '../game\r\nlevels/\r\n' >"$start/bakeUI.ini"
for name in alpha beta gamma delta; do printf '{\n}\n' >"$levels/$name.map"; done
shot=$game/shot.bmp

window_size() { xwininfo -id "$APP_WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
has_size() { [ "$(window_size)" = "$1" ]; }

# The window's picture has text on it: more than one colour.
window_has_ink() {
  import -window "$APP_WID" -depth 8 "png:$E2E_TMP/window.png" 2>>"$E2E_TMP/import.err" &&
    [ "$(convert "$E2E_TMP/window.png" -format '%k' info:)" -gt 1 ]
}

window_shows_page() {
  e2e_shot "$APP_WID" "$E2E_TMP/window.bmp"
  [ "$(e2e_screen_text "$E2E_TMP/window.bmp" 2>/dev/null)" = "$expected" ]
}

app_start "$start"
expected=$(app_screen "$shot")
e2e_expect_eq "map count" "4 map files found" "$(app_row "$expected" 34)"

for size in 700x500 790x590 1000x500 799x600 800x599; do
  e2e_log "resized to $size; keys redraw the page"
  xdotool windowsize "$APP_WID" "${size%x*}" "${size#*x}"
  e2e_wait_until 10 "the window to be resized to $size" has_size "$size"
  e2e_key "$APP_WID" Down Down g BackSpace Up Up
  sleep 0.3
  e2e_running "$APP_PID" || e2e_fail "bakeUI ended in a $size window: $(cat "$E2E_TMP/bakeui.err")"
  e2e_wait_until 10 "the $size window to show the page" window_has_ink
done

e2e_log "grown back to 800 x 600: the page is whole"
xdotool windowsize "$APP_WID" 800 600
e2e_wait_until 10 "the window to be resized" has_size 800x600
e2e_key "$APP_WID" Down Up
e2e_wait_until 10 "the window to show the whole page" window_shows_page

e2e_key "$APP_WID" Escape
app_end_status
