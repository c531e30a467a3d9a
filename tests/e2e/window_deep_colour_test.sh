#!/usr/bin/env bash
# An X display without a 24-bit RGB visual: the X window cannot show the page's pixels there,
# and SDL's window, which would share them through a segment any local user may attach, does
# not open on X even when SDL_VIDEODRIVER asks for its X driver. No window: one line, status 1.
set -euo pipefail
source "$E2E_DIR/lib.sh"
E2E_SCREEN=1024x768x16 e2e_setup
check=${E2E_BIN_screen_check:?the screen_check program}

for driver in "" x11; do
  e2e_log "a 16-bit display, SDL_VIDEODRIVER=${driver:-unset}: no window"
  status=0
  # SDL itself leaks a few bytes when no video driver starts; a sanitizer build must not say so.
  env ${driver:+SDL_VIDEODRIVER=$driver} ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$check" >/dev/null 2>"$E2E_TMP/check.err" || status=$?
  e2e_expect_eq "screen_check's exit status" 1 "$status"
  e2e_expect_eq "screen_check's error output" "screen_check: no window could be opened" \
    "$(cat "$E2E_TMP/check.err")"
  [ -z "$(xdotool search --name 'bakeUI screen check' 2>/dev/null)" ] || e2e_fail "a window opened"
done
e2e_log "passed"
