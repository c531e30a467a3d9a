#!/usr/bin/env bash
# The real program with a compiler that crashes on a signal, fails, or prints megabytes: the
# window answers the next keys, the map is untouched, and Escape still ends with status 0.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '%s\r\n./\r\n' "$game" >"$start/bakeUI.ini"
printf '{\n"classname" "worldspawn"\n}\n' >"$game/hole.map"
cp "$game/hole.map" "$E2E_TMP/hole.map.orig"

for mode in crash fail spew; do
  e2e_log "a compiler that does \"$mode\""
  rm -f "$game/hole.sol"
  app_start "$start" BAKE_STANDIN_MODE=$mode
  e2e_wait_screen "$APP_WID" 10 '^1 map files found'
  e2e_key "$APP_WID" Return
  e2e_type "$APP_WID" "h"
  e2e_wait_screen "$APP_WID" 30 '^Available levels \(\./h\*\.map\)'
  text=$(app_screen "$game/shot.bmp")
  want="Needs to be compiled"
  [ "$mode" = spew ] && want="Level up-to-date"  # it prints its flood, then compiles
  e2e_expect_eq "status after \"$mode\"" "$want" "$(app_row "$text" 9 | cut -c78-)"
  cmp -s "$game/hole.map" "$E2E_TMP/hole.map.orig" || e2e_fail "the compiler's \"$mode\" changed the map"
  e2e_key "$APP_WID" Escape
  app_end_status
  if [ "$mode" = spew ]; then
    size=$(stat -c %s "$E2E_TMP/bakeui.out")
    [ "$size" -ge $((5 << 20)) ] || e2e_fail "only $size bytes of the compiler's output arrived"
  fi
done
e2e_log "passed"
