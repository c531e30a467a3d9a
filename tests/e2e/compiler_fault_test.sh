#!/usr/bin/env bash
# The real program with a compiler that crashes on a signal, fails, prints megabytes or leaves a
# child running: the window answers the next keys, the map is untouched, and Escape still ends
# with status 0. SIGTERM, SIGINT and SIGHUP during a compile that hangs end the compiler, then
# bakeUI, with status 0.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '%s\r\n./\r\n' "$game" >"$start/bakeUI.ini"
printf '{\n"classname" "worldspawn"\n}\n' >"$game/hole.map"
cp "$game/hole.map" "$E2E_TMP/hole.map.orig"
pids=$E2E_TMP/pids

# Gone, or a zombie that no one has reaped yet.
ended() { [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
window_gone() { ! e2e_window_exists "$1"; }

for mode in crash fail spew orphan; do
  e2e_log "a compiler that does \"$mode\""
  rm -f "$game/hole.sol"
  rm -f "$pids"
  app_start "$start" BAKE_STANDIN_MODE=$mode BAKE_STANDIN_PID_FILE="$pids"
  e2e_wait_screen "$APP_WID" 10 '^1 map files found'
  e2e_key "$APP_WID" Return
  e2e_type "$APP_WID" "h"
  e2e_wait_screen "$APP_WID" 30 '^Available levels \(\./h\*\.map\)'
  text=$(app_screen "$game/shot.bmp")
  want="Needs to be compiled"
  case $mode in spew | orphan) want="Level up-to-date" ;; esac  # they compile after all
  e2e_expect_eq "status after \"$mode\"" "$want" "$(app_row "$text" 9 | cut -c78-)"
  cmp -s "$game/hole.map" "$E2E_TMP/hole.map.orig" || e2e_fail "the compiler's \"$mode\" changed the map"
  e2e_key "$APP_WID" Escape
  app_end_status
  if [ "$mode" = spew ]; then
    size=$(stat -c %s "$E2E_TMP/bakeui.out")
    [ "$size" -ge $((5 << 20)) ] || e2e_fail "only $size bytes of the compiler's output arrived"
  fi
  if [ "$mode" = orphan ]; then
    e2e_wait_until 20 "the compiler's child to be ended" ended "$(cat "$pids")"
  fi
done

for signal in TERM INT HUP; do
  e2e_log "SIG$signal while the compiler hangs"
  rm -f "$pids"
  app_start "$start" BAKE_STANDIN_MODE=hang BAKE_STANDIN_PID_FILE="$pids"
  e2e_wait_screen "$APP_WID" 10 '^1 map files found'
  e2e_key "$APP_WID" Return
  e2e_wait_lines "$pids" 1 30
  kill -s "$signal" "$APP_PID"
  app_end_status
  # The X server drops the window of a program that ended without closing it a moment later.
  e2e_wait_until 20 "the window of the ended bakeUI to go" window_gone "$APP_WID"
  ended "$(cat "$pids")" || e2e_fail "the compiler runs on after SIG$signal ended bakeUI"
  cmp -s "$game/hole.map" "$E2E_TMP/hole.map.orig" || e2e_fail "SIG$signal changed the map"
done
e2e_log "passed"
