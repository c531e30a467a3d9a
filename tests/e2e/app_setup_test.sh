#!/usr/bin/env bash
# First start without settings: the NOTICE screen, a wrong then a right compiler directory, the
# settings file written with CR LF lines; no display at all gives one line and status 1, before
# the set-up and after it (when the level directory is being listed as the window fails).
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '{\n"classname" "worldspawn"\n}\n' >"$levels/first.map"
printf '{\n"classname" "worldspawn"\n}\n' >"$levels/second.map"

# One line on standard error and status 1; any report of a sanitizer build would add lines.
start_without_display() {
  local status=0
  # SDL itself leaks a few bytes when no video driver starts; a sanitizer build must not say so.
  env -C "$start" -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$BAKEUI" >"$E2E_TMP/nodisplay.out" 2>"$E2E_TMP/nodisplay.err" || status=$?
  e2e_expect_eq "exit status without a display" 1 "$status"
  e2e_expect_eq "lines on standard error" 1 "$(wc -l <"$E2E_TMP/nodisplay.err")"
  grep -q '^bakeUI: cannot open a window' "$E2E_TMP/nodisplay.err" ||
    e2e_fail "unexpected message: $(cat "$E2E_TMP/nodisplay.err")"
}

e2e_log "without a display: one line on standard error and status 1"
start_without_display
[ ! -e "$start/bakeUI.ini" ] || e2e_fail "a run without a window wrote the settings file"

e2e_log "first start: the NOTICE screen"
app_start "$start"
wid=$APP_WID
e2e_wait_screen "$wid" 10 '^NOTICE: In order to use bakeUI'
text=$(cat "$E2E_TMP/screen.txt")
e2e_expect_eq "header" "$APP_TITLE - No attributes being scanned" "$(app_row "$text" 1)"

e2e_log "the window's icon: the installed picture at each installed size, opaque black and cyan"
# Forced to plain numbers: for each size its width and height, then one 0xAARRGGBB value a pixel.
icon=$(xprop -len 2000000 -id "$wid" -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= //; s/, /\n/g')
# Each size as "W H PIXELS COLOURS...", the colours as sorted numbers.
sizes=$(awk '
  function flush() { if (n) { line = w " " h " " n; for (c in seen) line = line " " c; print line } }
  w == "" { w = $1; next }
  h == "" { h = $1; n = 0; split("", seen); next }
  { seen[$1] = 1; if (++n == w * h) { flush(); w = ""; h = ""; n = 0 } }' <<<"$icon" |
  while read -r w h n colours; do echo "$w $h $n" $(tr ' ' '\n' <<<"$colours" | sort -n); done)
e2e_expect_eq "the icon's sizes, pixels and colours" "16 16 256 4278190080 4278255615
32 32 1024 4278190080 4278255615
48 48 2304 4278190080 4278255615
128 128 16384 4278190080 4278255615
256 256 65536 4278190080 4278255615" "$sizes"

e2e_log "a directory without bake.exe: nothing written, the NOTICE screen again"
e2e_key "$wid" Return
e2e_wait_screen "$wid" 10 '^Enter Tiltworld directory: '
e2e_type "$wid" "$E2E_TMP"
e2e_key "$wid" Return
# The prompt stands below the NOTICE text until the next pass redraws the page without it.
notice_alone() {
  e2e_shot_matches "$wid" '^NOTICE: In order to use bakeUI' &&
    ! grep -q 'Enter Tiltworld directory' "$E2E_TMP/screen.txt"
}
e2e_wait_until 10 "the NOTICE screen without the prompt" notice_alone
[ ! -e "$start/bakeUI.ini" ] || e2e_fail "a failed set-up wrote bakeUI.ini"

e2e_log "the right directory and a level directory: the browser lists it"
e2e_key "$wid" Return
e2e_wait_screen "$wid" 10 '^Enter Tiltworld directory: '
e2e_type "$wid" "$game"
e2e_key "$wid" Return
e2e_wait_screen "$wid" 10 '^If your levels are in a different directory, you may map that directory as well\. *$'
e2e_type "$wid" "levels/"
e2e_key "$wid" Return
e2e_wait_screen "$wid" 10 '^2 map files found'
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "filter line" "Available levels (levels/*.map)" "$(app_row "$text" 7)"
e2e_expect_eq "first row" first "$(app_row "$text" 9 | cut -c1-24 | sed 's/ *$//')"
e2e_expect_eq "second row" second "$(app_row "$text" 10 | cut -c1-24 | sed 's/ *$//')"
e2e_expect_eq "bakeUI.ini" "$(printf '%s\r\nlevels/\r\n' "$game" | od -c)" \
  "$(od -c <"$start/bakeUI.ini")"

e2e_log "the close button ends with status 0"
e2e_close "$wid"
app_end_status

e2e_log "the next start reads the settings and shows the browser at once"
app_start "$start"
e2e_wait_screen "$APP_WID" 10 '^2 map files found'
e2e_key "$APP_WID" Escape
app_end_status

e2e_log "without a display once set up: the same line and status 1, the settings kept"
settings=$(od -c <"$start/bakeUI.ini")
start_without_display
e2e_expect_eq "bakeUI.ini after a run without a window" "$settings" "$(od -c <"$start/bakeUI.ini")"
e2e_log "passed"
