#!/usr/bin/env bash
# The real program's answers to its options without a display: help and version on standard
# output with status 0, usage errors as one line on standard error with status 2, and never an
# attempt at a window (which, with no display, would say "cannot open a window", status 1).
set -euo pipefail
source "$E2E_DIR/lib.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/start"

# arguments | expected status | grep -E pattern for stdout | for stderr (empty: nothing there)
cases=(
  "--help|0|^Usage: bakeUI \[OPTION\]|"
  "-h|0|--user-config|"
  "--version|0|^bakeUI ${BAKEUI_VERSION//./\\.}$|"
  "--bogus|2||^bakeUI: unknown option '--bogus'; try --help$"
  "-x|2||^bakeUI: unknown option '-x'; try --help$"
  "--scale|2||^bakeUI: option '--scale' needs a value; try --help$"
  "--scale=0|2||^bakeUI: bad value '0' for --scale .*; try --help$"
  "-j x|2||^bakeUI: bad value 'x' for -j .*; try --help$"
  "levels|2||^bakeUI: unexpected argument 'levels'; try --help$"
  "-C $tmp/missing|2||^bakeUI: cannot start in the directory '$tmp/missing': No such file"
  "--help --bogus|2||^bakeUI: unknown option '--bogus'"
)
for case in "${cases[@]}"; do
  IFS='|' read -r args status out err <<<"$case"
  e2e_log "bakeUI $args"
  actual=0
  # shellcheck disable=SC2086  # the arguments are split at blanks on purpose
  env -C "$tmp/start" -u DISPLAY -u WAYLAND_DISPLAY "$BAKEUI" $args >"$tmp/out" 2>"$tmp/err" ||
    actual=$?
  e2e_expect_eq "status of '$args'" "$status" "$actual"
  if [ -n "$out" ]; then
    grep -qE -- "$out" "$tmp/out" || e2e_fail "'$args': stdout lacks /$out/: $(cat "$tmp/out")"
  else
    [ ! -s "$tmp/out" ] || e2e_fail "'$args' wrote to stdout: $(cat "$tmp/out")"
  fi
  if [ -n "$err" ]; then
    e2e_expect_eq "stderr lines of '$args'" 1 "$(wc -l <"$tmp/err")"
    grep -qE -- "$err" "$tmp/err" || e2e_fail "'$args': stderr is: $(cat "$tmp/err")"
  else
    [ ! -s "$tmp/err" ] || e2e_fail "'$args' wrote to stderr: $(cat "$tmp/err")"
  fi
  [ -z "$(ls -A "$tmp/start")" ] || e2e_fail "'$args' left files in the start directory"
done
e2e_log "all options answered without a window"
