#!/usr/bin/env bash
# Profiles in the real window: row 5 names the active one, F10 (a key X and SDL pass on) makes
# the next one active, Enter compiles with its options and deploys, F9 starts its editor on the
# map's full path.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '{\n"classname" "worldspawn"\n}\n' >"$levels/first.map"
printf '%s\r\n%s\r\n' "$game" "levels/" >"$start/bakeUI.ini"
editor=$E2E_TMP/editor.sh
edited=$E2E_TMP/edited.log
printf '#!/bin/sh\necho "$*" >> "%s"\n' "$edited" >"$editor"
chmod 755 "$editor"
cat >"$start/profiles.ini" <<INI
[debug]
options = --debug
[ship]
options = --csv
deploy = data/mine
edit = $editor --map {}
INI
log=$E2E_TMP/compile.log

app_start "$start" BAKE_STANDIN_LOG="$log"
e2e_wait_screen "$APP_WID" 10 '^Profile 1 of 2: debug  options --debug  jobs 1  deploy none'
e2e_log "F10 makes the next profile active, and Enter compiles with its options"
e2e_key "$APP_WID" F10
e2e_wait_screen "$APP_WID" 10 '^Profile 2 of 2: ship  options --csv  jobs 1  deploy data/mine'
e2e_key "$APP_WID" Return
e2e_wait_lines "$log" 1
e2e_wait_screen "$APP_WID" 10 '^Selected level is already up-to-date'
e2e_expect_eq "the compiler's arguments" "[bake.exe] [levels/first.map] [data] [--csv]" \
  "$(cat "$log")"
cmp -s "$levels/first.sol" "$game/data/mine/first.sol" || e2e_fail "the compiled level was not deployed"
e2e_log "F9 opens the selected map in the profile's editor"
e2e_key "$APP_WID" F9
e2e_wait_lines "$edited" 1
e2e_expect_eq "the editor's arguments" "--map $(realpath "$levels")/first.map" "$(cat "$edited")"
e2e_key "$APP_WID" Escape
app_end_status
