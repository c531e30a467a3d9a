#!/usr/bin/env bash
# Compiling from the real window: Enter on one map (a path with a blank arriving as one
# argument), F2 and F3 over every one of 40 listed maps (25 drawn), and keys pressed during a slow
# compile.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_demo_workspace
log=$E2E_TMP/compile.log
printf '{\n"classname" "worldspawn"\n}\n' >"$game/my level.map"
mapfile -t maps < <(cd "$game/levels" && LC_ALL=C ls -- *.map)
today=$(printf '%2d/%2d/%4d' $(date '+%-m %-d %Y'))

status_of() { cut -c78- <<<"$1"; }
log_lines() { [ -f "$log" ] && wc -l <"$log" || echo 0; }
# Whether map number $1 has a compiled file not older than the map.
up_to_date() {
  local base=$game/levels/${maps[$1 - 1]%.map}
  [ -e "$base.sol" ] && [ "$(stat -c %Y "$base.sol")" -ge "$(stat -c %Y "$base.map")" ]
}
log_entry() { printf '[bake.exe] [levels/%s] [data]' "${maps[$1 - 1]}"; }

app_start "$demo" BAKE_STANDIN_LOG="$log" BAKE_STANDIN_SLEEP_MS=300
wid=$APP_WID
e2e_wait_screen "$wid" 10 '^40 map files found'

e2e_log "Enter on a level never compiled: bake.exe, the path, data; the row turns up to date"
e2e_expect_eq "map 5" cliffhanger.map "${maps[4]}"
e2e_key "$wid" Down Down Down Down
text=$(app_screen "$shot")
e2e_expect_eq "status before" "Needs to be compiled" "$(status_of "$(app_row "$text" 13)")"
e2e_key "$wid" Return
text=$(app_screen "$shot")
e2e_expect_eq "compiler log" "[bake.exe] [levels/cliffhanger.map] [data]" "$(cat "$log")"
e2e_expect_eq "status after" "Level up-to-date" "$(status_of "$(app_row "$text" 13)")"
e2e_expect_eq "compile date" "$today" "$(app_row "$text" 13 | cut -c43-52)"

e2e_log "a map path with a blank arrives as one argument"
e2e_key "$wid" BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
text=$(app_screen "$shot")
e2e_expect_eq "row of the compiler directory" "my level" "$(app_row "$text" 9 | cut -c1-24 | sed 's/ *$//')"
e2e_key "$wid" Return
text=$(app_screen "$shot")
e2e_expect_eq "compiler log" "[bake.exe] [my level.map] [data]" "$(sed -n 2p "$log")"
e2e_expect_eq "status after" "Level up-to-date" "$(status_of "$(app_row "$text" 9)")"
e2e_type "$wid" "levels/"
e2e_wait_screen "$wid" 10 '^40 map files found'

e2e_log "F2 with the first row selected: the announcing pass, then all 40 maps compiled"
compiled_before=()
for i in $(seq 1 25); do
  if [ -e "$game/levels/${maps[$i - 1]%.map}.sol" ]; then compiled_before+=(1); else compiled_before+=(0); fi
done
e2e_key "$wid" F2
e2e_wait_screen "$wid" 20 'Updating level\.\.\. *$'
text=$(cat "$E2E_TMP/screen.txt")
for i in $(seq 1 25); do
  want="Compiling level..."
  [ "${compiled_before[$i - 1]}" -eq 1 ] && want="Updating level..."
  e2e_expect_eq "announced status of row $i" "$want" "$(status_of "$(app_row "$text" $((i + 8)))")"
done
e2e_expect_eq "selection message" "Selected level is being updated." "$(app_row "$text" 35)"
# A map below the drawn rows holds the old goal radius: its question comes in turn.
e2e_wait_screen "$wid" 60 'Old Tiltgreen goal radii detected for levels/windmill_garden\.map'
e2e_type "$wid" n
e2e_wait_lines "$log" 42 60
text=$(app_screen "$shot")
expected_log=$(for i in $(seq 1 40); do log_entry "$i"; echo; done)
e2e_expect_eq "F2 compiled" "$expected_log" "$(sed -n '3,$p' "$log")"
for i in $(seq 1 25); do
  row=$(app_row "$text" $((i + 8)))
  if [ "${maps[$i - 1]}" = broken_bridge.map ]; then
    e2e_expect_eq "the map that cannot compile" "Needs to be compiled" "$(status_of "$row")"
  else
    e2e_expect_eq "closing status of row $i" "Level up-to-date" "$(status_of "$row")"
    e2e_expect_eq "closing compile date of row $i" "$today" "$(cut -c43-52 <<<"$row")"
  fi
done

e2e_log "F3 with the last row selected: every outdated map of the 40, drawn or not"
e2e_key "$wid" Next Next
expected_log=$(for i in $(seq 1 40); do up_to_date "$i" || { log_entry "$i"; echo; }; done)
count=$(grep -c . <<<"$expected_log")
[ "$count" -gt 0 ] && [ "$count" -lt 40 ] || e2e_fail "F3 would compile $count of 40 maps"
before=$(log_lines)
e2e_key "$wid" F3
e2e_wait_lines "$log" $((before + count)) 60
text=$(app_screen "$shot")
e2e_expect_eq "F3 compiled" "$expected_log" "$(sed -n "$((before + 1)),\$p" "$log")"
for row in $(seq 9 33); do
  e2e_expect_eq "closing status of row $row" "Level up-to-date" "$(status_of "$(app_row "$text" "$row")")"
done
e2e_expect_eq "last row" "${maps[39]%.map}" "$(app_row "$text" 33 | cut -c1-24 | sed 's/ *$//')"

e2e_log "Escape ends with status 0"
e2e_key "$wid" Escape
app_end_status

e2e_log "keys pressed during a slow compile are read afterwards, in order; the window repaints"
app_demo "$demo"
rm -f "$log"
app_start "$demo" BAKE_STANDIN_LOG="$log" BAKE_STANDIN_SLEEP_MS=4000
wid=$APP_WID
e2e_wait_screen "$wid" 10 '^40 map files found'
e2e_key "$wid" Down Down Down Down Return
e2e_wait_lines "$log" 1 10
e2e_type "$wid" "holes/"
e2e_key "$wid" Down
# Unmapping loses the window's contents; only a repaint brings the browser back.
xdotool windowunmap --sync "$wid"
xdotool windowmap --sync "$wid"
e2e_wait_screen "$wid" 10 '^40 map files found'
[ ! -e "$game/levels/cliffhanger.sol" ] || e2e_fail "the compile ended before the repaint was seen"
grep -q 'levels/holes' "$E2E_TMP/screen.txt" && e2e_fail "keys acted on while the compiler ran"
e2e_wait_screen "$wid" 20 '^6 map files found'
text=$(app_screen "$shot")
e2e_expect_eq "filter after the compile" "Available levels (levels/holes/*.map)" "$(app_row "$text" 7)"
colors=$(e2e_screen_text "$shot" --colors)
grep -q '/000080' <<<"$(sed -n 20p <<<"$colors")" || e2e_fail "Down did not select the second hole"
[ -e "$game/levels/cliffhanger.sol" ] || e2e_fail "the slow compile wrote nothing"
e2e_key "$wid" Escape
app_end_status
e2e_log "passed"
