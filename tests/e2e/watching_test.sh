#!/usr/bin/env bash
# F6 watching misses no save and compiles no text twice: a map saved while its compile runs is
# compiled again with the new text; two saves in one second are both compiled; a compiler that
# touches its own map is not run again for it.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
log=$E2E_TMP/bake.log
mark=$E2E_TMP/read.mark
printf '%s\r\nlevels/\r\n' "$game" >"$start/bakeUI.ini"
# A map of N entities: the stand-in writes the count it read into the compiled file.
entities() { for ((i = 0; i < $1; ++i)); do printf '{\n"classname" "worldspawn"\n}\n'; done; }
compiles() { if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi; }
compiled_from() { grep -qx "entities $1" "$levels/a.sol" 2>/dev/null; }
old=$(($(date +%s) - 3600))
# Every run starts from an up-to-date a.map, watching on.
watch_from_up_to_date() {
  rm -f "$log" "$levels/a.sol"
  entities 1 >"$levels/a.map"
  touch -d "@$old" "$levels/a.map"
  printf 'SOL\n' >"$levels/a.sol"
  touch -d "@$((old + 60))" "$levels/a.sol"
  app_start "$start" BAKE_STANDIN_LOG="$log" "$@"
  e2e_wait_screen "$APP_WID" 10 '^1 map files found'
  e2e_key "$APP_WID" F6
  e2e_wait_screen "$APP_WID" 10 '^Watching: '
}
# save_at TIME N: a.map saved as an editor does, a new file renamed into place, with that time.
save_at() {
  entities "$2" >"$E2E_TMP/new.map"
  touch -d "@$1" "$E2E_TMP/new.map"
  mv "$E2E_TMP/new.map" "$levels/a.map"
}
leave() {
  e2e_key "$APP_WID" Escape Escape
  app_end_status
}

e2e_log "saved while its compile runs: compiled again with the new text"
watch_from_up_to_date BAKE_STANDIN_READ_MARK="$mark"
entities 2 >"$levels/a.map"
e2e_wait_until 20 "the compile to read the first save" test -e "$mark"
entities 3 >"$levels/a.map"
rm "$mark"
e2e_wait_until 20 "a second compile to read the second save" test -e "$mark"
rm "$mark"
e2e_wait_until 20 "the compiled file of the second save" compiled_from 3
e2e_wait_screen "$APP_WID" 10 '^a .*Level up-to-date *$'
sleep 1
e2e_expect_eq "compiles" 2 "$(compiles)"
leave

e2e_log "two saves in one second: both compiled"
watch_from_up_to_date
second=$((old + 600))
save_at "$second.100000000" 2
e2e_wait_until 20 "the compiled file of the first save" compiled_from 2
touch -d "@$second.300000000" "$levels/a.sol"  # compiled within that second
save_at "$second.600000000" 3
e2e_wait_until 20 "the compiled file of the second save" compiled_from 3
e2e_wait_screen "$APP_WID" 10 '^a .*Level up-to-date *$'
e2e_expect_eq "compiles" 2 "$(compiles)"
leave

e2e_log "a compiler that touches its map: one compile per save"
watch_from_up_to_date BAKE_STANDIN_MODE=touch
save_at "$((old + 300))" 2  # the compiler's touch then moves it into another second
e2e_wait_until 20 "the compiled file of the save" compiled_from 2
sleep 3
e2e_expect_eq "compiles after the touch" 1 "$(compiles)"
entities 3 >"$levels/a.map"
e2e_wait_until 20 "the compiled file of another text" compiled_from 3
sleep 2
e2e_expect_eq "compiles after the second save" 2 "$(compiles)"
leave
e2e_log "passed"
