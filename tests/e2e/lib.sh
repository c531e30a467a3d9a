# Shared helpers for the real-window runs; source it from a *_test.sh (bash).
#
#   e2e_setup                    private temp dir $E2E_TMP and a private Xvfb ($DISPLAY, 1024x768x24
#                                or $E2E_SCREEN); both, and every program e2e_spawn started, go
#                                away on exit
#   e2e_fail MESSAGE             prints "FAIL: MESSAGE" on stderr and exits 1
#   e2e_log MESSAGE              prints a progress line on stderr
#   e2e_wait_until SECONDS WHAT COMMAND...
#                                runs COMMAND every 50 ms until it succeeds; fails naming WHAT
#                                after SECONDS
#   e2e_spawn NAME COMMAND...    starts COMMAND in the background, stdout to $E2E_TMP/NAME.out and
#                                stderr to $E2E_TMP/NAME.err; its pid is left in $E2E_PID
#   e2e_running PID              true while the process runs
#   e2e_wait_exit PID SECONDS    waits for the process to end and leaves its exit status in
#                                $E2E_STATUS (not inside $(...): only this shell can wait for it)
#   e2e_wait_window NAME [SECONDS]
#                                waits for a visible window whose whole title matches NAME (a
#                                regular expression, so escape "(" "." and the like) and prints
#                                its id
#   e2e_window_exists WID        true while the window exists and is mapped
#   e2e_key WID KEY...           focuses the window and presses keys (xdotool names: a, shift+F2,
#                                ctrl+a, Up, Next, Return, ...) through XTEST
#   e2e_type WID TEXT            focuses the window and types the text
#   e2e_close WID                presses the close button: a WM_DELETE_WINDOW client message
#   e2e_shot WID FILE            saves the window's 800x600 picture as a 24-bit BMP
#   e2e_screen_text FILE [--colors]
#                                the 37 text rows of a BMP screenshot (shot2text)
#   e2e_wait_screen WID SECONDS PATTERN
#                                takes shots until a row matches the grep -E PATTERN; the last
#                                shot's text is left in $E2E_TMP/screen.txt
#   e2e_wait_lines FILE COUNT [SECONDS]
#                                waits until the file has at least COUNT lines
#   e2e_expect_eq WHAT EXPECTED ACTUAL
#                                fails with both values shown when they differ
#   e2e_cpu_ticks PID [THREAD]   CPU time (user + system, in clock ticks) of the process, or of
#                                its thread whose name is THREAD
#   e2e_expect_private_shm PID   the process made at least one shared-memory segment (its put
#                                to the window), and none that another user may attach
#
# Scripts run under "set -euo pipefail", so a helper that fails inside $(...) ends them too.
# e2e_setup installs an EXIT trap; a script that needs its own must call e2e_cleanup from it.
# Needs: Xvfb, xdotool, xwininfo, import (ImageMagick), $SHOT2TEXT, $E2E_BIN_send_close and
# $E2E_BIN_shm_modes.

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_PIDS=()
E2E_XVFB_PID=
E2E_TMP=

e2e_log() { echo "e2e: $*" >&2; }

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ -n "$E2E_XVFB_PID" ]; then
    kill "$E2E_XVFB_PID" 2>/dev/null && wait "$E2E_XVFB_PID" 2>/dev/null
  fi
  [ -n "$E2E_TMP" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$E2E_TMP"
  return 0
}

e2e_wait_until() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && e2e_fail "timed out after ${seconds}s waiting for $what"
    sleep 0.05
  done
}

e2e_setup() {
  for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/install-deps)"
  done
  [ -x "${SHOT2TEXT:-}" ] || e2e_fail "SHOT2TEXT does not name the built shot2text"
  [ -x "${E2E_BIN_send_close:-}" ] || e2e_fail "E2E_BIN_send_close does not name the built send_close"
  E2E_TMP=$(mktemp -d /tmp/bakeui-e2e.XXXXXX) || e2e_fail "no temporary directory"
  export XDG_STATE_HOME="$E2E_TMP/state"  # what compiles took: kept out of the real home
  # For sanitizer builds: a leak inside a system library is not bakeUI's.
  export LSAN_OPTIONS="suppressions=$E2E_LIB_DIR/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  trap e2e_cleanup EXIT
  trap 'exit 143' TERM INT HUP  # a killed run cleans up too
  # These displays have no session bus. Without an address SDL's D-Bus library forks a launcher
  # for one as the window opens, while the program's other threads run; in an address-sanitizer
  # build that child now and then hangs before it can report, and the window never opens. An
  # address that leads nowhere makes it give up at once, as it does on a desktop without a bus.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus"
  # Xvfb picks a free display itself and writes its number to fd 3. Left to itself it resets
  # when its last client leaves, and a client connecting during the reset is refused: the next
  # bakeUI a script starts would find no display and fall back to fullscreen.
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$E2E_TMP/display" \
    >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  e2e_wait_until 20 "Xvfb to start" grep -q '[0-9]' "$E2E_TMP/display"
  export DISPLAY=":$(tr -dc 0-9 <"$E2E_TMP/display")"
  e2e_wait_until 10 "display $DISPLAY to answer" e2e_display_answers
}

e2e_display_answers() { xwininfo -root >/dev/null 2>&1; }

e2e_spawn() {
  local name=$1
  shift
  "$@" >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

# An ended child stays a zombie until waited for; it does not count as running.
e2e_running() {
  kill -0 "$1" 2>/dev/null && [ "$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]
}

e2e_ended() { ! e2e_running "$1"; }

e2e_wait_exit() {
  local pid=$1 seconds=$2
  e2e_wait_until "$seconds" "process $pid to end" e2e_ended "$pid"
  E2E_STATUS=0
  wait "$pid" || E2E_STATUS=$?
}

e2e_find_window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

e2e_has_window() { [ -n "$(e2e_find_window "$1")" ]; }

e2e_wait_window() {
  local name=$1 seconds=${2:-20}
  e2e_wait_until "$seconds" "a window named \"$name\"" e2e_has_window "$name"
  e2e_find_window "$name"
}

e2e_window_exists() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Without a window manager the focus must be set by hand; XTEST keys then go to the window.
e2e_focus() {
  xdotool mousemove --window "$1" 400 300 >/dev/null 2>&1
  xdotool windowfocus --sync "$1" >/dev/null 2>&1 || e2e_fail "cannot focus window $1"
}

e2e_key() {
  local wid=$1
  shift
  e2e_focus "$wid"
  xdotool key --delay 40 "$@" || e2e_fail "xdotool could not press: $*"
}

e2e_type() {
  e2e_focus "$1"
  xdotool type --delay 40 -- "$2" || e2e_fail "xdotool could not type: $2"
}

e2e_close() {
  "$E2E_BIN_send_close" "$1" || e2e_fail "could not send WM_DELETE_WINDOW to window $1"
}

e2e_shot() {
  import -window "$1" -depth 8 "BMP3:$2" 2>>"$E2E_TMP/import.err" ||
    e2e_fail "cannot take a screenshot of window $1: $(tail -n 1 "$E2E_TMP/import.err")"
}

e2e_screen_text() {
  "$SHOT2TEXT" "$@" || e2e_fail "shot2text cannot read $1"
}

e2e_shot_matches() {
  e2e_shot "$1" "$E2E_TMP/screen.bmp"
  "$SHOT2TEXT" "$E2E_TMP/screen.bmp" >"$E2E_TMP/screen.txt" 2>/dev/null &&
    grep -qE -- "$2" "$E2E_TMP/screen.txt"
}

e2e_wait_screen() {
  local wid=$1 seconds=$2 pattern=$3
  local deadline=$((SECONDS + seconds))
  until e2e_shot_matches "$wid" "$pattern"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "--- the window shows:" >&2
      cat "$E2E_TMP/screen.txt" >&2
      e2e_fail "timed out after ${seconds}s waiting for the screen to show /$pattern/"
    fi
    sleep 0.1
  done
}

e2e_has_lines() { [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]; }

e2e_wait_lines() {
  local file=$1 count=$2 seconds=${3:-10}
  e2e_wait_until "$seconds" "$count lines in $file" e2e_has_lines "$file" "$count"
}

e2e_expect_eq() {
  [ "$2" = "$3" ] && return 0
  printf 'FAIL: %s\n--- expected:\n%s\n--- actual:\n%s\n' "$1" "$2" "$3" >&2
  exit 1
}

e2e_cpu_ticks() {
  local stat=/proc/$1/stat task
  if [ -n "${2:-}" ]; then
    stat=
    for task in /proc/"$1"/task/*; do
      [ "$(cat "$task/comm" 2>/dev/null)" = "$2" ] && stat=$task/stat
    done
    [ -n "$stat" ] || e2e_fail "process $1 has no thread named $2"
  fi
  # Fields 14 and 15 are utime and stime; the name in field 2 may hold blanks, so cut after ")".
  sed 's/^.*) //' "$stat" | awk '{ print $12 + $13 }'
}

e2e_expect_private_shm() {
  local modes
  modes=$("${E2E_BIN_shm_modes:?the shm_modes program}" "$1") || e2e_fail "shm_modes failed"
  [ -n "$modes" ] || e2e_fail "process $1 made no shared-memory segment: its put is not in use"
  ! grep -qv ' 600$' <<<"$modes" || e2e_fail "segments of process $1 open to others: $modes"
}
