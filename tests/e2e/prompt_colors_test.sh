#!/usr/bin/env bash
# After a failed compile's light red line and beside the green watching line, the goal radius
# question and the F4 prompt stand alone on their rows, white on black.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '%s\r\nlevels/\r\n' "$game" >"$start/bakeUI.ini"
# A goal with the old radius, then an entity never closed: its compile fails.
printf '{\n"classname" "info_player_deathmatch"\n"radius" "0.125"\n}\n{\n' >"$levels/hole.map"
question='Old Tiltgreen goal radii detected for levels/hole.map. Update 0.125 to 0.1375? (Y/N/All)'
prompt='Which attribute do you wish to check across your maps? x'

# The question's colour runs, and the prompt's with its cursor, a white block, after the x.
question_colors="  1-100:FFFFFF/000000"
prompt_colors="  1-56:FFFFFF/000000 57-57:000000/FFFFFF 58-100:------/000000"

# expect_alone WHAT ROW TEXT COLOURS [BLANK_ROW]: the row holds the text alone in the colour
# runs; the other row, when given, is blank.
expect_alone() {
  local what=$1 row=$2 text=$3 runs=$4 blank=${5:-}
  e2e_shot "$APP_WID" "$E2E_TMP/prompt.bmp"
  local screen colors
  screen=$(e2e_screen_text "$E2E_TMP/prompt.bmp")
  colors=$(e2e_screen_text "$E2E_TMP/prompt.bmp" --colors)
  e2e_expect_eq "$what: row $row" "$text" "$(app_row "$screen" "$row" | sed 's/▒$//')"
  e2e_expect_eq "$what: row $row's colours" "$runs" "$(app_row_colors "$colors" "$row")"
  if [ -n "$blank" ]; then
    e2e_expect_eq "$what: row $blank" "" "$(app_row "$screen" "$blank")"
    e2e_expect_eq "$what: row $blank's colours" "  1-100:------/000000" \
      "$(app_row_colors "$colors" "$blank")"
  fi
}

app_start "$start"
e2e_wait_screen "$APP_WID" 10 '^1 map files found'
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 10 "^Old Tiltgreen"
e2e_key "$APP_WID" n
e2e_wait_screen "$APP_WID" 10 '^Compile failed: levels/hole.map'

e2e_log "the question after a failed compile"
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 10 "^Old Tiltgreen"
expect_alone "the question after a failure" 36 "$question" "$question_colors" 37
e2e_key "$APP_WID" n
e2e_wait_screen "$APP_WID" 10 '^Compile failed: levels/hole.map'

e2e_log "the F4 prompt after a failed compile"
e2e_key "$APP_WID" F4
e2e_type "$APP_WID" x
e2e_wait_screen "$APP_WID" 10 "^${prompt/\?/\\?}"
expect_alone "the prompt after a failure" 37 "$prompt" "$prompt_colors"
e2e_key "$APP_WID" BackSpace Return

e2e_log "the F4 prompt and the question while watching"
e2e_key "$APP_WID" F6
e2e_wait_screen "$APP_WID" 10 '^Watching: '
e2e_key "$APP_WID" F4
e2e_type "$APP_WID" x
e2e_wait_screen "$APP_WID" 10 "^${prompt/\?/\\?}"
expect_alone "the prompt while watching" 37 "$prompt" "$prompt_colors"
e2e_key "$APP_WID" BackSpace Return
e2e_wait_screen "$APP_WID" 10 '^Watching: '
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 10 "^Old Tiltgreen"
expect_alone "the question while watching" 36 "$question" "$question_colors" 37
e2e_key "$APP_WID" n
e2e_wait_screen "$APP_WID" 10 '^Compile failed: levels/hole.map'
e2e_key "$APP_WID" Escape Escape
app_end_status
e2e_log "passed"
