#!/usr/bin/env bash
# The goal radius question: Enter on a hole with the old radius asks, "Y" and Escape do not
# answer, "y" upgrades and compiles; "a" in an F2 batch upgrades the later holes without asking,
# and the next question after the batch is asked again.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
log=$E2E_TMP/bake.log
printf '%s\r\nlevels/\r\n' "$game" >"$start/bakeUI.ini"
old_hole() { printf '{\n"classname" "info_player_deathmatch"\n"message" "%s"\n"radius" "0.125"\n}\n' "$1"; }
new_hole() { printf '{\n"classname" "info_player_deathmatch"\n"message" "%s"\n"radius" "0.1375"\n}\n' "$1"; }
for name in hole01 hole02 hole03; do old_hole "$name" >"$levels/$name.map"; done
printf '{\n"radius" "0.2"\n}\n' >"$levels/plain.map"

# The question for a map, as a pattern for its row on the screen.
question() { echo "^Old Tiltgreen goal radii detected for levels/$1\\.map\\. Update 0\\.125 to 0\\.1375\\? \\(Y/N/All\\)"; }
# expect_file WHAT FILE COMMAND...: the file holds exactly what the command prints.
expect_file() {
  local what=$1 file=$2
  shift 2
  "$@" >"$E2E_TMP/expected"
  cmp -s "$E2E_TMP/expected" "$file" ||
    e2e_expect_eq "$what" "$(od -c <"$E2E_TMP/expected")" "$(od -c <"$file")"
}
compiles() { if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi; }

app_start "$start" BAKE_STANDIN_LOG="$log"
e2e_wait_screen "$APP_WID" 10 '^4 map files found'

e2e_log "Enter on hole01: the question on row 36; Y and Escape do not answer it"
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 10 "$(question hole01)"
app_row "$(cat "$E2E_TMP/screen.txt")" 36 | grep -qE "$(question hole01)" ||
  e2e_fail "the question is not on row 36"
e2e_key "$APP_WID" shift+y Escape
sleep 0.5
e2e_wait_screen "$APP_WID" 1 "$(question hole01)"
e2e_running "$APP_PID" || e2e_fail "bakeUI ended on Escape at the question"
expect_file "hole01 while asking" "$levels/hole01.map" old_hole hole01
[ ! -e "$levels/hole01.map.bak" ] || e2e_fail "a backup exists before the answer"
e2e_expect_eq "compiles before the answer" 0 "$(compiles)"

e2e_log "y: upgraded, backed up, then compiled"
e2e_key "$APP_WID" y
e2e_wait_lines "$log" 1
e2e_expect_eq "the compile" "[bake.exe] [levels/hole01.map] [data]" "$(sed -n 1p "$log")"
expect_file "upgraded hole01" "$levels/hole01.map" new_hole hole01
expect_file "hole01's backup" "$levels/hole01.map.bak" old_hole hole01
e2e_wait_screen "$APP_WID" 10 '^4 map files found'

e2e_log "F2, answered a at hole02: hole03 is upgraded without a question"
e2e_key "$APP_WID" F2
e2e_wait_screen "$APP_WID" 10 "$(question hole02)"
e2e_key "$APP_WID" a
e2e_wait_lines "$log" 5
expect_file "upgraded hole02" "$levels/hole02.map" new_hole hole02
expect_file "upgraded hole03" "$levels/hole03.map" new_hole hole03
expect_file "hole03's backup" "$levels/hole03.map.bak" old_hole hole03
[ ! -e "$levels/plain.map.bak" ] || e2e_fail "a map without the old radius got a backup"
for name in hole01 hole02 hole03 plain; do
  e2e_wait_until 10 "the batch to compile $name" test -f "$levels/$name.sol"
done
e2e_wait_screen "$APP_WID" 10 '^4 map files found'

e2e_log "after the batch the question is asked again; n leaves the map and its backup"
old_hole edited >"$levels/hole01.map"
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 10 "$(question hole01)"
e2e_key "$APP_WID" n
e2e_wait_lines "$log" 6
expect_file "hole01 after n" "$levels/hole01.map" old_hole edited
expect_file "hole01's first backup" "$levels/hole01.map.bak" old_hole hole01

e2e_log "a second upgrade: the backup then holds the map as it was just before"
e2e_wait_screen "$APP_WID" 10 '^4 map files found'
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 10 "$(question hole01)"
e2e_key "$APP_WID" y
e2e_wait_lines "$log" 7
expect_file "hole01 upgraded again" "$levels/hole01.map" new_hole edited
expect_file "hole01's new backup" "$levels/hole01.map.bak" old_hole edited
leftovers=$(find "$levels" -name '.*' -type f)
[ -z "$leftovers" ] || e2e_fail "files left beside the maps: $leftovers"

e2e_wait_screen "$APP_WID" 10 '^4 map files found'
e2e_key "$APP_WID" Escape
app_end_status
e2e_log "passed"
