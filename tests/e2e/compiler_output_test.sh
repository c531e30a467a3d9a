#!/usr/bin/env bash
# What the compiler says, in the real window: a failed compile on the bottom row in light red,
# both of its streams in the F5 view and copied on to bakeUI's output, the progress line while a
# compile runs, Ctrl+C stopping it and its child, the close button stopping it and leaving, F1.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_demo_workspace
pids=$E2E_TMP/pids
# True once every pid in the file has ended (or is a zombie waiting for its new parent).
all_gone() {
  local pid
  for pid in $(cat "$pids"); do
    if kill -0 "$pid" 2>/dev/null && ! grep -q ') Z' "/proc/$pid/stat" 2>/dev/null; then return 1; fi
  done
}
two_pids() { [ -f "$pids" ] && [ "$(wc -l <"$pids")" -ge 2 ]; }

e2e_log "the demo's broken bridge: the reason on the bottom row, the compiler's words in F5"
app_start "$demo"
e2e_wait_screen "$APP_WID" 20 '^40 map files found'
e2e_type "$APP_WID" "broken"
e2e_wait_screen "$APP_WID" 20 '^1 map files found'
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 20 '^Compile failed'
text=$(app_screen "$shot")
e2e_expect_eq "bottom row" "Compile failed: levels/broken_bridge.map (exit status 1)  <F5> Show output" \
  "$(app_row "$text" 37)"
colors=$(e2e_screen_text "$shot" --colors)
e2e_expect_eq "bottom row colours" "  1-100:FF6060/000000" "$(app_row_colors "$colors" 37)"
e2e_key "$APP_WID" F5
text=$(app_screen "$shot")  # F12 saves the output view too
e2e_expect_eq "view header" "levels/broken_bridge.map  exit status 1" "$(app_row "$text" 1 | cut -c1-39)"
e2e_expect_eq "the compiler's words" "bake.exe: braces do not balance in levels/broken_bridge.map" \
  "$(app_row "$text" 3)"
colors=$(e2e_screen_text "$shot" --colors)
e2e_expect_eq "header colour" "00FFFF" "$(app_row_colors "$colors" 1 | grep -o '[0-9A-F]\{6\}' | head -n 1)"
e2e_key "$APP_WID" Escape
text=$(app_screen "$shot")
e2e_expect_eq "back on the browser" "1 map files found" "$(app_row "$text" 34)"
e2e_expect_eq "the line stays after F5" "Compile failed: levels/broken_bridge.map (exit status 1)  <F5> Show output" \
  "$(app_row "$text" 37)"
e2e_key "$APP_WID" F1
e2e_wait_screen "$APP_WID" 20 '^bakeUI keys'  # from the window: any key, F12 too, returns
grep -q 'Ctrl+C  *Stop the compile' "$E2E_TMP/screen.txt" || e2e_fail "F1 does not list Ctrl+C"
e2e_key "$APP_WID" x
text=$(app_screen "$shot")
e2e_expect_eq "any key returns" "1 map files found" "$(app_row "$text" 34)"
e2e_key "$APP_WID" Down
text=$(app_screen "$shot")
e2e_expect_eq "the next key clears the line" "" "$(app_row "$text" 37)"
e2e_key "$APP_WID" Escape
app_end_status
grep -q '^bake.exe: braces do not balance' "$E2E_TMP/bakeui.out" ||
  e2e_fail "the compiler's output was not copied on to bakeUI's standard output"

e2e_log "both streams, copied on in the order written and shown in F5 with the trouble in yellow"
app_start "$demo" BAKE_STANDIN_MODE=both
e2e_wait_screen "$APP_WID" 20 '^40 map files found'
e2e_key "$APP_WID" Return
e2e_wait_screen "$APP_WID" 20 '^Compile failed: levels/blue_canyon.map \(exit status 3\)'
e2e_key "$APP_WID" F5
text=$(app_screen "$shot")
e2e_expect_eq "stderr in the view" 'bake.exe: error: unknown material "mtrl/missing_stone" in levels/blue_canyon.map' \
  "$(app_row "$text" 3)"
colors=$(e2e_screen_text "$shot" --colors)
e2e_expect_eq "a plain line" "FFFFFF" "$(app_row_colors "$colors" 2 | grep -o '[0-9A-F]\{6\}' | head -n 1)"
e2e_expect_eq "an error line" "FFFF00" "$(app_row_colors "$colors" 3 | grep -o '[0-9A-F]\{6\}' | head -n 1)"
e2e_key "$APP_WID" F5 Escape
app_end_status
e2e_expect_eq "copied on in order" "bake.exe: compiling levels/blue_canyon.map
bake.exe: error: unknown material \"mtrl/missing_stone\" in levels/blue_canyon.map
bake.exe: 1 error, giving up
bake.exe: warning: nothing written" "$(cat "$E2E_TMP/bakeui.out")"

e2e_log "a compile that went well leaves the page as it always was; one that crashed half-way leaves its level outdated"
app_start "$demo"
e2e_wait_screen "$APP_WID" 20 '^40 map files found'
e2e_key "$APP_WID" Return
app_screen "$shot" >/dev/null
cp "$shot" "$E2E_TMP/after-compile.bmp"
e2e_key "$APP_WID" Insert  # does nothing: the page drawn afresh
app_screen "$shot" >/dev/null
cmp -s "$shot" "$E2E_TMP/after-compile.bmp" || e2e_fail "a compile that went well changed the page"
e2e_key "$APP_WID" Escape
app_end_status
app_start "$demo" BAKE_STANDIN_MODE=halfcrash
e2e_wait_screen "$APP_WID" 20 '^40 map files found'
e2e_key "$APP_WID" Down Down Down Down Return  # cliffhanger, never compiled
e2e_wait_screen "$APP_WID" 20 '^Compile failed: levels/cliffhanger\.map \(killed by signal 11\)'
text=$(app_screen "$shot")
e2e_expect_eq "the crashed compile's level" "Level outdated" "$(app_row "$text" 13 | cut -c78-)"
[ -s "$game/levels/cliffhanger.sol" ] || e2e_fail "the half-written compiled file is gone"
e2e_key "$APP_WID" Escape
app_end_status

e2e_log "Ctrl+C stops a hanging compile and its child within 3 s; bakeUI runs on"
rm -f "$pids"
app_start "$demo" BAKE_STANDIN_MODE=family BAKE_STANDIN_PID_FILE="$pids"
e2e_wait_screen "$APP_WID" 20 '^40 map files found'
e2e_key "$APP_WID" Down Return
e2e_wait_until 20 "the compiler and its child" two_pids
e2e_wait_screen "$APP_WID" 20 '^Compiling levels/broken_bridge\.map  [0-9.]+ s  bake\.exe: loading data'
e2e_key "$APP_WID" ctrl+c
e2e_wait_until 3 "the stopped compiler and its child to be gone" all_gone
e2e_wait_screen "$APP_WID" 20 '^Compile failed: levels/broken_bridge\.map \(stopped\)'
text=$(app_screen "$shot")
e2e_expect_eq "the level is not shown compiled" "Needs to be compiled" "$(app_row "$text" 10 | cut -c78-)"
e2e_key "$APP_WID" Escape
app_end_status

e2e_log "the close button during a compile stops it and leaves bakeUI"
rm -f "$pids"
app_start "$demo" BAKE_STANDIN_MODE=family BAKE_STANDIN_PID_FILE="$pids"
e2e_wait_screen "$APP_WID" 20 '^40 map files found'
e2e_key "$APP_WID" Return
e2e_wait_until 20 "the compiler and its child" two_pids
e2e_close "$APP_WID"
app_end_status
all_gone || e2e_fail "the compiler or its child outlived bakeUI"
e2e_log "passed"
