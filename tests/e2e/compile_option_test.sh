#!/usr/bin/env bash
# bakeUI --compile as a pack's checks run it, no display: stopped by a signal it says how far it
# came and exits 128 + the signal, with no compiler left running; a standard output it cannot
# write to (a full device, a closed one) ends it with a line on standard error and status 1.
set -euo pipefail
source "$E2E_DIR/lib.sh"
E2E_TMP=$(mktemp -d /tmp/bakeui-e2e.XXXXXX)
export XDG_STATE_HOME="$E2E_TMP/state"  # what compiles took: kept out of the real home
trap 'e2e_cleanup' EXIT
game=$E2E_TMP/game
mkdir -p "$game/levels" "$E2E_TMP/start"
ln -s "$STANDIN" "$game/bake.exe"
for name in a b c; do printf '{\n"classname" "worldspawn"\n}\n' >"$game/levels/$name.map"; done
compile=("$BAKEUI" --compiler-dir "$game" --level-dir levels/ --compile all)
export -n DISPLAY WAYLAND_DISPLAY

# signal | compiler mode (stubborn: outlives SIGTERM, so it takes the SIGKILL after 2 s)
for case in "TERM|hang" "INT|hang" "HUP|hang" "TERM|stubborn"; do
  IFS='|' read -r signal mode <<<"$case"
  e2e_log "SIG$signal during a compile by a $mode compiler"
  rm -f "$E2E_TMP/pids"
  (cd "$E2E_TMP/start" && exec env BAKE_STANDIN_MODE="$mode" BAKE_STANDIN_PID_FILE="$E2E_TMP/pids" \
    "${compile[@]}" >"$E2E_TMP/out" 2>"$E2E_TMP/err") &
  pid=$!
  E2E_PIDS+=("$pid")
  e2e_wait_lines "$E2E_TMP/pids" 1 20
  kill -s "$signal" "$pid"
  e2e_wait_exit "$pid" 20
  e2e_expect_eq "status after SIG$signal" $((128 + $(kill -l "$signal"))) "$E2E_STATUS"
  e2e_expect_eq "lines after SIG$signal" \
    "levels/a.map: stopped
Problems:
  levels/a.map: failed, stopped
Stopped by SIG$signal after 1 of 3 levels: 1 stopped" "$(cat "$E2E_TMP/out")"
  while read -r compiler; do
    e2e_ended "$compiler" || e2e_fail "compiler $compiler still runs after bakeUI ended"
  done <"$E2E_TMP/pids"
  [ ! -e "$game/levels/b.sol" ] || e2e_fail "a compile started after SIG$signal"
done

# how standard output is given | the reason on standard error
for case in ">/dev/full|No space left on device" ">&-|Bad file descriptor"; do
  IFS='|' read -r redirect reason <<<"$case"
  e2e_log "standard output $redirect"
  rm -f "$game"/levels/*.sol
  status=0
  (cd "$E2E_TMP/start" && eval 'exec "${compile[@]}" 2>"$E2E_TMP/err"' "$redirect") || status=$?
  e2e_expect_eq "status with $redirect" 1 "$status"
  grep -qx "bakeUI: cannot write to standard output: $reason" "$E2E_TMP/err" ||
    e2e_fail "standard error with $redirect: $(cat "$E2E_TMP/err")"
  [ ! -e "$game/levels/c.sol" ] || e2e_fail "compiling went on after a failed write ($redirect)"
done
e2e_log "signals and failed writes end --compile as they should"
