#!/usr/bin/env bash
# The browser on the demo's 40 maps: rows, dates, statuses and colours, the window of rows
# following the selection, filter editing, the attribute prompt and counts, the cache reset,
# F12 and the close button.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_demo_workspace
mapfile -t maps < <(cd "$game/levels" && LC_ALL=C ls -- *.map)
e2e_expect_eq "maps in the demo" 40 "${#maps[@]}"

date_of() { printf '%2d/%2d/%4d' $(date -d "@$1" '+%-m %-d %Y'); }

# The row bakeUI should draw for map number $1 (from 1), with or without an attribute column.
expected_row() {
  local map=${maps[$1 - 1]} attribute=${2:-}
  local base=${map%.map} map_time sol_time compiled status column
  map_time=$(stat -c %Y "$game/levels/$map")
  if [ -e "$game/levels/$base.sol" ]; then
    sol_time=$(stat -c %Y "$game/levels/$base.sol")
    compiled=$(date_of "$sol_time")
    if [ "$sol_time" -ge "$map_time" ]; then status="Level up-to-date"; else status="Level outdated"; fi
  else
    compiled="--/--/----"
    status="Needs to be compiled"
  fi
  if [ -z "$attribute" ]; then
    column="  Not applicable     "
  else
    local count
    count=$(grep -c "^\"$attribute\"" "$game/levels/$map" || true)
    if [ "$count" -eq 1 ]; then column="       1 instance    "; else column=$(printf ' %7d instances   ' "$count"); fi
  fi
  printf '%-24.24s    %s    %s    %s%s' "$base" "$(date_of "$map_time")" "$compiled" "$column" "$status"
}

# Rows 9 to 33 of the screen show maps $1 to $1 + 24.
expect_window() {
  local text=$1 first=$2 attribute=${3:-} row
  for row in $(seq 9 33); do
    e2e_expect_eq "screen row $row" "$(expected_row $((first + row - 9)) "$attribute")" \
      "$(app_row "$text" "$row")"
  done
}

app_start "$demo"
wid=$APP_WID
e2e_wait_screen "$wid" 10 '^40 map files found'

e2e_log "the first screen: rows 1 to 25 with dates, statuses and colours"
text=$(app_screen "$shot")
e2e_expect_eq "header" "$APP_TITLE - No attributes being scanned" "$(app_row "$text" 1)"
e2e_expect_eq "filter line" "Available levels (levels/*.map)" "$(app_row "$text" 7)"
e2e_expect_eq "column titles" \
  "File                        Map date     Compile date   Attributes scanned   Status" \
  "$(app_row "$text" 8)"
expect_window "$text" 1
e2e_expect_eq "first row (written 4 July 2012)" "blue_canyon                  7/ 4/2012" \
  "$(app_row "$text" 9 | cut -c1-38)"
e2e_expect_eq "map count" "40 map files found" "$(app_row "$text" 34)"
e2e_expect_eq "selection message" \
  "Selected level is already up-to-date. You may recompile by pressing the ENTER key." \
  "$(app_row "$text" 35)"
e2e_expect_eq "command line" \
  "<ESC> Leave bakeUI, <F2> Compile all, <F3> Compile outdated, <F4> Scan attribute, <DEL> Reset cache" \
  "$(app_row "$text" 36)"
colors=$(e2e_screen_text "$shot" --colors)
e2e_expect_eq "header colours" "  1-100:00FFFF/000000" "$(app_row_colors "$colors" 1)"
e2e_expect_eq "selected up-to-date row" \
  "  1-58:FFFFFF/000080 59-77:FFFF00/000080 78-93:00FF00/000080 94-100:------/000000" \
  "$(app_row_colors "$colors" 9)"
e2e_expect_eq "never compiled row" "  1-58:FFFFFF/000000 59-77:FFFF00/000000 78-100:FF6060/000000" \
  "$(app_row_colors "$colors" 10)"
grep -q 'Level outdated' <<<"$text" || e2e_fail "the demo shows no outdated level"
e2e_expect_eq "message colour" "  1-100:FF00FF/000000" "$(app_row_colors "$colors" 35)"

e2e_log "the X window shows the same screen as F12's picture"
e2e_shot "$wid" "$E2E_TMP/window.bmp"
e2e_expect_eq "X screenshot against shot.bmp" "$colors" \
  "$(e2e_screen_text "$E2E_TMP/window.bmp" --colors)"

e2e_log "F12 writes a 1440054-byte shot.bmp in the compiler directory"
e2e_expect_eq "shot.bmp size" 1440054 "$(stat -c %s "$shot")"
[ ! -e "$demo/shot.bmp" ] || e2e_fail "shot.bmp landed in the start directory"

e2e_log "scrolling: Down to row 14, Page Down, Down on the last row"
e2e_key "$wid" Down Down Down Down Down Down Down Down Down Down Down Down Down
text=$(app_screen "$shot")
expect_window "$text" 2
colors=$(e2e_screen_text "$shot" --colors)
grep -q '/000080' <<<"$(app_row_colors "$colors" 21)" || e2e_fail "row 14 of the list is not highlighted"
e2e_key "$wid" Next
text=$(app_screen "$shot")
expect_window "$text" 16
colors=$(e2e_screen_text "$shot" --colors)
grep -q '/000080' <<<"$(app_row_colors "$colors" 31)" || e2e_fail "row 38 of the list is not highlighted"
e2e_key "$wid" Down Down Down Down
text=$(app_screen "$shot")
expect_window "$text" 16
colors=$(e2e_screen_text "$shot" --colors)
grep -q '/000080' <<<"$(app_row_colors "$colors" 33)" || e2e_fail "the last row is not highlighted"
e2e_key "$wid" Prior Prior
text=$(app_screen "$shot")
expect_window "$text" 1

e2e_log "the filter: into holes/, back out, and a filter matching nothing"
e2e_type "$wid" "holes/"
text=$(app_screen "$shot")
e2e_expect_eq "filter line" "Available levels (levels/holes/*.map)" "$(app_row "$text" 7)"
e2e_expect_eq "map count" "6 map files found" "$(app_row "$text" 34)"
e2e_expect_eq "first hole" hole01_tee_off "$(app_row "$text" 9 | cut -c1-24 | sed 's/ *$//')"
e2e_key "$wid" BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
text=$(app_screen "$shot")
e2e_expect_eq "filter line" "Available levels (levels/*.map)" "$(app_row "$text" 7)"
e2e_expect_eq "map count" "40 map files found" "$(app_row "$text" 34)"
e2e_type "$wid" "zz"
text=$(app_screen "$shot")
e2e_expect_eq "empty list: row 9" "" "$(app_row "$text" 9)"
e2e_expect_eq "empty list: row 34" "" "$(app_row "$text" 34)"
e2e_expect_eq "empty list: message" \
  "No map files exist. Adjust your filter, or make a new level/hole." "$(app_row "$text" 35)"
e2e_key "$wid" BackSpace BackSpace

e2e_log "F4: the prompt on row 37, typing from column 56, the attribute in the header"
e2e_key "$wid" F4
e2e_wait_screen "$wid" 10 '^Which attribute do you wish to check across your maps\? '
e2e_type "$wid" "radius"
e2e_wait_screen "$wid" 10 '^Which attribute do you wish to check across your maps\? radius'
e2e_expect_eq "row 37 from column 56" radius \
  "$(sed -n 37p "$E2E_TMP/screen.txt" | cut -c56-61)"
e2e_key "$wid" Return
text=$(app_screen "$shot")
e2e_expect_eq "header" "$APP_TITLE - Scanned for attribute \"radius\"" "$(app_row "$text" 1)"
e2e_expect_eq "row 37 after the prompt" "" "$(app_row "$text" 37)"
expect_window "$text" 1 radius
e2e_expect_eq "cache files of the drawn rows" 25 \
  "$(find "$game/levels" -maxdepth 1 -name '.*-radius.dat' | wc -l)"

e2e_log "Delete removes attribute cache files only"
printf 'kept\r\n' >"$game/levels/b.backup.dat"
e2e_type "$wid" "b"
e2e_key "$wid" Delete BackSpace F4
e2e_wait_screen "$wid" 10 '^Which attribute do you wish to check across your maps\? '
e2e_key "$wid" Return Delete
text=$(app_screen "$shot")
e2e_expect_eq "header" "$APP_TITLE - No attributes being scanned" "$(app_row "$text" 1)"
e2e_expect_eq "cache files left" 0 "$(find "$game/levels" -maxdepth 1 -name '.*.dat' | wc -l)"
[ -f "$game/levels/b.backup.dat" ] || e2e_fail "Delete removed a file that is no attribute cache"
e2e_expect_eq "maps left" 40 "$(find "$game/levels" -maxdepth 1 -name '*.map' | wc -l)"

e2e_log "maps made, saved and removed by another program show without a key"
printf '{\n}\n' >"$game/levels/zz_new.map"
e2e_wait_screen "$wid" 10 '^41 map files found'
rm "$game/levels/zz_new.map"
e2e_wait_screen "$wid" 10 '^40 map files found'
e2e_key "$wid" F6
e2e_wait_screen "$wid" 10 '^Watching: '
first=$(app_row "$(app_screen "$shot")" 9 | cut -c1-24 | sed 's/ *$//')
sleep 1.1  # dates go by the second: the save must fall in a later one than any compile before
printf '{\n}\n' >>"$game/levels/$first.map"
compiled_after_save() {
  [ -e "$game/levels/$first.sol" ] &&
    [ "$(stat -c %Y "$game/levels/$first.sol")" -ge "$(stat -c %Y "$game/levels/$first.map")" ]
}
e2e_wait_until 20 "the saved map to be compiled by itself" compiled_after_save
e2e_wait_screen "$wid" 10 "^$first .*Level up-to-date *\$"
e2e_key "$wid" Escape
text=$(app_screen "$shot")
e2e_expect_eq "row 37 once watching is off" "" "$(app_row "$text" 37)"

e2e_log "the close button ends with status 0"
e2e_close "$wid"
app_end_status
e2e_log "passed"
