# Helpers for the runs of the bakeUI program itself; source after lib.sh and e2e_setup.
#
#   app_demo DIR                 lays out the demo workspace in DIR (scripts/make-demo)
#   app_demo_workspace           the demo workspace under $E2E_TMP: sets $demo (where bakeUI
#                                starts), $game (its compiler directory) and $shot (where F12
#                                writes)
#   app_workspace                an empty workspace under $E2E_TMP: sets $start (where bakeUI
#                                starts), $game (the stand-in as bake.exe, and data/) and
#                                $levels ($game/levels); writes no settings file
#   app_start DIR [VAR=VALUE...] starts bakeUI in DIR with the extra environment; leaves its pid
#                                in $APP_PID and its window id in $APP_WID
#   app_screen SHOT [--colors]   presses F12 and prints the text rows of the shot.bmp it wrote
#                                (SHOT: where bakeUI writes it, in its compiler directory); F12
#                                is read after every earlier key, so the text is the settled screen
#   app_row TEXT N               row N of a screen text, without trailing blanks
#   app_row_colors COLORS N      row N's colour runs in the output of e2e_screen_text --colors
#   app_end_status               waits for bakeUI to end; fails unless its status is 0 and it
#                                wrote nothing on standard error

APP_TITLE="Tiltworld Map Compiler UI (bakeUI) $BAKEUI_VERSION"
APP_TITLE_PATTERN='Tiltworld Map Compiler UI \(bakeUI\) 0\.15'  # window names match as regexes
APP_BUILD=$(dirname "$(dirname "${STANDIN:?STANDIN names the built stand-in compiler}")")

app_demo() {
  "$E2E_DIR/../../scripts/make-demo" "$APP_BUILD" "$1" || e2e_fail "make-demo failed"
}

app_demo_workspace() {
  demo=$E2E_TMP/demo
  app_demo "$demo"
  game=$demo/tiltworld
  shot=$game/shot.bmp
}

app_workspace() {
  start=$E2E_TMP/start
  game=$E2E_TMP/game
  levels=$game/levels
  mkdir -p "$start" "$levels" "$game/data"
  cp "$STANDIN" "$game/bake.exe"
}

app_start() {
  local dir=$1
  shift
  e2e_spawn bakeui env -C "$dir" "$@" "${BAKEUI:?BAKEUI names the built program}"
  APP_PID=$E2E_PID
  APP_WID=$(e2e_wait_window "$APP_TITLE_PATTERN")
}

app_shot_complete() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq 1440054 ]; }

app_screen() {
  local shot=$1
  shift
  rm -f "$shot"
  e2e_key "$APP_WID" F12
  e2e_wait_until 20 "F12 to write $shot" app_shot_complete "$shot"
  e2e_screen_text "$shot" "$@"
}

app_row() { sed -n "$2p" <<<"$1" | sed 's/ *$//'; }

# --colors gives two lines a row: its text, then its colour runs.
app_row_colors() { sed -n "$(($2 * 2))p" <<<"$1"; }

app_end_status() {
  e2e_wait_exit "$APP_PID" 20
  e2e_expect_eq "bakeUI's exit status (its error output: $(cat "$E2E_TMP/bakeui.err"))" 0 \
    "$E2E_STATUS"
  e2e_expect_eq "bakeUI's error output" "" "$(cat "$E2E_TMP/bakeui.err")"
}
