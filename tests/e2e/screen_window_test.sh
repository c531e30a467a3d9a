#!/usr/bin/env bash
# The SDL window shows page 0 exactly, delivers keys as their PC key codes, repaints when the
# page changes and at no other time, and turns the close button into the close key.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
check=${E2E_BIN_screen_check:?the screen_check program}
out=$E2E_TMP/check.out

e2e_log "without a display the window fails at once"
status=0
# SDL itself leaks a few bytes when no video driver starts; a sanitizer build must not say so.
env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$check" \
  2>"$E2E_TMP/nodisplay.err" >/dev/null || status=$?
e2e_expect_eq "screen_check's exit status without a display" 1 "$status"
e2e_expect_eq "screen_check's error output without a display" \
  "screen_check: no window could be opened" "$(cat "$E2E_TMP/nodisplay.err")"

e2e_spawn check "$check" "$E2E_TMP/page.bmp"
pid=$E2E_PID
wid=$(e2e_wait_window "bakeUI screen check")
e2e_wait_lines "$out" 1
e2e_expect_eq "screen_check's first line" ready "$(head -n 1 "$out")"

e2e_log "the window shows page 0, text and colours"
e2e_wait_screen "$wid" 10 '^bakeUI screen check'
expected=$(e2e_screen_text "$E2E_TMP/page.bmp" --colors)
e2e_shot "$wid" "$E2E_TMP/window.bmp"
e2e_expect_eq "the window against the page saved by saveScreenshot" "$expected" \
  "$(e2e_screen_text "$E2E_TMP/window.bmp" --colors)"
text=$(e2e_screen_text "$E2E_TMP/window.bmp")
row() { sed -n "$1p" <<<"$text" | sed 's/ *$//'; }
e2e_expect_eq "row 1" "bakeUI screen check" "$(row 1)"
e2e_expect_eq "row 3" "The quick brown fox jumps over the lazy dog" "$(row 3)"
e2e_expect_eq "row 4" "green magenta light red on white" "$(row 4)"
e2e_expect_eq "row 37" "bottom row$(printf '%80s' '')right edge" "$(row 37)"
colors=$(e2e_screen_text "$E2E_TMP/window.bmp" --colors | sed -n 8p)
e2e_expect_eq "row 4 colours" \
  "  1-6:00FF00/000000 7-14:FF00FF/000000 15-32:FF6060/FFFFFF 33-100:------/000000" "$colors"

e2e_log "the window's pixels are shared with the display alone"
e2e_expect_private_shm "$pid"

e2e_log "keys arrive as their codes"
e2e_key "$wid" a shift+a F2 shift+F2 ctrl+a Up Delete Next F12 Escape Return
e2e_wait_lines "$out" 12
e2e_expect_eq "the keys received" "61
41
ff 3c
ff 55
01
ff 48
ff 53
ff 51
ff 86
1b
0d" "$(sed -n '2,$p' "$out")"
e2e_wait_screen "$wid" 10 '^key 11: 0d'

e2e_log "keys pressed while the window repaints all arrive, and the last one is shown"
e2e_focus "$wid"
# Fewer than the 15 the queue holds: a slow build must not lose the oldest.
xdotool key --delay 0 $(printf 'Down %.0s' $(seq 10)) || e2e_fail "xdotool could not press Down"
e2e_wait_lines "$out" 22
e2e_expect_eq "the keys of the burst" "$(printf 'ff 50\n%.0s' $(seq 10))" "$(sed -n '13,22p' "$out")"
e2e_wait_screen "$wid" 10 '^key 21: ff 50'

e2e_log "an idle window uses no CPU"
before=$(e2e_cpu_ticks "$pid" window)
total=$(e2e_cpu_ticks "$pid")
sleep 2
idle=$(($(e2e_cpu_ticks "$pid" window) - before))
e2e_log "window thread $idle ticks, whole process $(($(e2e_cpu_ticks "$pid") - total)) ticks in 2 s"
[ "$idle" -le 1 ] || e2e_fail "the idle window thread used $idle clock ticks in 2 seconds"

e2e_log "the close button gives the close key and the window stays"
e2e_close "$wid"
e2e_wait_lines "$out" 23
e2e_expect_eq "the close key" "ff 6b" "$(sed -n 23p "$out")"
renamed=$(e2e_wait_window "bakeUI screen check, close pressed" 10)
e2e_expect_eq "the window after the close button" "$wid" "$renamed"
e2e_window_exists "$wid" || e2e_fail "the close button closed the window"
e2e_running "$pid" || e2e_fail "screen_check ended on the first close key"

e2e_close "$wid"
e2e_wait_exit "$pid" 10
e2e_expect_eq "screen_check's exit status" 0 "$E2E_STATUS"
e2e_expect_eq "screen_check's error output" "" "$(cat "$E2E_TMP/check.err")"
e2e_log "passed"
