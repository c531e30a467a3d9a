#!/usr/bin/env bash
# An X display of 16 bits, as VNC servers often run: the X window converts the page to the
# display's own pixels and shares none of them, and SDL's window, which would share them through
# a segment any local user may attach, does not open on X even when SDL_VIDEODRIVER asks for its
# X driver.
set -euo pipefail
source "$E2E_DIR/lib.sh"
E2E_SCREEN=1024x768x16 e2e_setup
check=${E2E_BIN_screen_check:?the screen_check program}
out=$E2E_TMP/check.out

for driver in "" x11; do
  e2e_log "a 16-bit display, SDL_VIDEODRIVER=${driver:-unset}: the X window shows the page"
  e2e_spawn check env ${driver:+SDL_VIDEODRIVER=$driver} "$check"
  pid=$E2E_PID
  wid=$(e2e_wait_window "bakeUI screen check")
  e2e_wait_screen "$wid" 10 '^bakeUI screen check'
  text=$(e2e_screen_text "$E2E_TMP/screen.bmp")
  e2e_expect_eq "row 3" "The quick brown fox jumps over the lazy dog" \
    "$(sed -n 3p <<<"$text" | sed 's/ *$//')"
  e2e_expect_eq "row 37" "bottom row$(printf '%80s' '')right edge" \
    "$(sed -n 37p <<<"$text" | sed 's/ *$//')"
  e2e_expect_eq "the shared-memory segments made" "" "$("${E2E_BIN_shm_modes:?}" "$pid")"
  e2e_key "$wid" a F2
  e2e_wait_lines "$out" 3
  e2e_expect_eq "the keys received" "61
ff 3c" "$(sed -n '2,$p' "$out")"
  e2e_close "$wid"
  e2e_wait_window "bakeUI screen check, close pressed" 10 >/dev/null
  e2e_close "$wid"
  e2e_wait_exit "$pid" 10
  e2e_expect_eq "screen_check's exit status" 0 "$E2E_STATUS"
  e2e_expect_eq "screen_check's error output" "" "$(cat "$E2E_TMP/check.err")"
done
e2e_log "passed"
