#!/usr/bin/env bash
# The start directory from the command line: with -C DIR and with --user-config the set-up
# writes bakeUI.ini there, and later starts read it there, wherever bakeUI itself was started;
# a relative compiler directory is taken from it, as from the directory bakeUI starts in.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '{\n"classname" "worldspawn"\n}\n' >"$levels/first.map"
elsewhere=$E2E_TMP/a/elsewhere  # ../game from here is not the game directory
mkdir -p "$elsewhere"

# start_with DIR [VAR=VALUE...] -- ARGUMENTS...: bakeUI started in DIR with the options.
start_with() {
  local dir=$1 env_args=()
  shift
  while [ "$1" != -- ]; do
    env_args+=("$1")
    shift
  done
  shift
  e2e_spawn bakeui env -C "$dir" "${env_args[@]}" "$BAKEUI" "$@"
  APP_PID=$E2E_PID
  APP_WID=$(e2e_wait_window "$APP_TITLE_PATTERN")
}

set_up() {
  local compiler_dir=$1
  e2e_wait_screen "$APP_WID" 10 '^NOTICE: In order to use bakeUI'
  e2e_key "$APP_WID" Return
  e2e_wait_screen "$APP_WID" 10 '^Enter Tiltworld directory: '
  e2e_type "$APP_WID" "$compiler_dir"
  e2e_key "$APP_WID" Return
  e2e_wait_screen "$APP_WID" 10 '^If your levels are in a different directory'
  e2e_type "$APP_WID" "levels/"
  e2e_key "$APP_WID" Return
  e2e_wait_screen "$APP_WID" 10 '^1 map files found'
}

e2e_log "-C: a relative compiler directory from DIR, bakeUI.ini written in DIR"
start_with "$elsewhere" -- -C "$start" -j 2
set_up ../game
e2e_key "$APP_WID" Escape
app_end_status
e2e_expect_eq "bakeUI.ini in DIR" "$(printf '../game\r\nlevels/\r\n' | od -c)" \
  "$(od -c <"$start/bakeUI.ini")"
[ -z "$(ls -A "$elsewhere")" ] || e2e_fail "-C wrote where bakeUI was started: $(ls -A "$elsewhere")"

e2e_log "-C again: the settings read from DIR, the browser at once"
start_with "$elsewhere" -- --directory="$start"
e2e_wait_screen "$APP_WID" 10 '^1 map files found'
e2e_key "$APP_WID" Escape
app_end_status

e2e_log "--user-config: the directory made private on first use, the settings kept there"
config=$E2E_TMP/xdg/bakeUI
start_with "$elsewhere" XDG_CONFIG_HOME="$E2E_TMP/xdg" -- --user-config
set_up "$game"
e2e_key "$APP_WID" Escape
app_end_status
e2e_expect_eq "mode of $config" 700 "$(stat -c %a "$config")"
e2e_expect_eq "bakeUI.ini in $config" "$(printf '%s\r\nlevels/\r\n' "$game" | od -c)" \
  "$(od -c <"$config/bakeUI.ini")"
[ -z "$(ls -A "$elsewhere")" ] || e2e_fail "--user-config wrote in the start directory"

e2e_log "--user-config again, from another directory: the browser at once"
start_with "$start" XDG_CONFIG_HOME="$E2E_TMP/xdg" -- --user-config
e2e_wait_screen "$APP_WID" 10 '^1 map files found'
e2e_key "$APP_WID" Escape
app_end_status
e2e_log "passed"
