#!/usr/bin/env bash
# The page follows the level directory without a key when it is renamed away and made again,
# when it is swapped for a link and back, and on a FUSE share, where changes bring no events.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
other=$E2E_TMP/other
mkdir "$other"
printf '%s\r\nlevels/\r\n' "$game" >"$start/bakeUI.ini"
for name in alpha bravo; do printf '{\n}\n' >"$levels/$name.map"; done
for name in xray yankee zulu; do printf '{\n}\n' >"$other/$name.map"; done

app_start "$start"
e2e_wait_screen "$APP_WID" 10 '^2 map files found'

e2e_log "the level directory renamed away and made again"
mv "$levels" "$game/levels.old"
e2e_wait_screen "$APP_WID" 10 '^No map files exist'
mkdir "$levels"
printf '{\n}\n' >"$levels/charlie.map"
e2e_wait_screen "$APP_WID" 10 '^charlie '
e2e_wait_screen "$APP_WID" 10 '^1 map files found'
rm -r "$levels"
mv "$game/levels.old" "$levels"
e2e_wait_screen "$APP_WID" 10 '^2 map files found'

e2e_log "the level directory swapped for a link to another directory, and back"
mv "$levels" "$game/levels.old"
ln -s "$other" "$levels"
e2e_wait_screen "$APP_WID" 10 '^3 map files found'
e2e_wait_screen "$APP_WID" 10 '^xray '
rm "$levels"
mv "$game/levels.old" "$levels"
e2e_wait_screen "$APP_WID" 10 '^2 map files found'
e2e_wait_screen "$APP_WID" 10 '^alpha '
# Exchanged in one step, as a racing user would.
mv "$levels" "$game/levels.old"
ln -s "$other" "$game/levels.link"
mv -T "$game/levels.link" "$levels"
e2e_wait_screen "$APP_WID" 10 '^3 map files found'
rm "$levels"
mv "$game/levels.old" "$levels"
e2e_wait_screen "$APP_WID" 10 '^2 map files found'
e2e_close "$APP_WID"
app_end_status

e2e_log "a FUSE share: maps made and removed underneath it show without a key"
share=$E2E_TMP/share
mkdir "$share"
if ! command -v bindfs >/dev/null || ! bindfs "$levels" "$share" 2>"$E2E_TMP/bindfs.err"; then
  e2e_log "skipped: no FUSE mount here ($(cat "$E2E_TMP/bindfs.err" 2>/dev/null))"
  e2e_log "passed"
  exit 0
fi
unmount_share() {
  fusermount -u "$share" 2>/dev/null || umount "$share" 2>/dev/null || true
  e2e_cleanup
}
trap unmount_share EXIT
printf '%s\r\n%s/\r\n' "$game" "$share" >"$start/bakeUI.ini"
app_start "$start"
e2e_wait_screen "$APP_WID" 10 '^2 map files found'
printf '{\n}\n' >"$levels/delta.map"
e2e_wait_screen "$APP_WID" 5 '^3 map files found'
rm "$levels/alpha.map"
e2e_wait_screen "$APP_WID" 5 '^2 map files found'
e2e_expect_eq "the first row once alpha is gone" "bravo" \
  "$(app_row "$(cat "$E2E_TMP/screen.txt")" 9 | cut -c1-24 | sed 's/ *$//')"
e2e_log "and every key shows the share as it is"
printf '{\n}\n' >"$levels/echo.map"
e2e_key "$APP_WID" Up  # the first row is selected: the key only makes a pass
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "the count after a key" "3 map files found" "$(app_row "$text" 34)"
e2e_close "$APP_WID"
app_end_status
fusermount -u "$share" 2>/dev/null || umount "$share" 2>/dev/null || true

e2e_log "a share whose server stops answering: the page says so, and Escape still ends bakeUI"
share=$E2E_TMP/hung
mkdir "$share"
bindfs -f "$levels" "$share" 2>>"$E2E_TMP/bindfs.err" &
server=$!
answer_and_unmount() {
  kill -CONT "$server" 2>/dev/null || true
  unmount_share
}
trap answer_and_unmount EXIT
e2e_wait_until 10 "the share to be mounted" mountpoint -q "$share"
printf '%s\r\n%s/\r\n' "$game" "$share" >"$start/bakeUI.ini"
# A leak check at exit first stops every thread, which one held in the share's call never does.
app_start "$start" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
e2e_wait_screen "$APP_WID" 10 '^3 map files found'
kill -STOP "$server"
e2e_wait_screen "$APP_WID" 10 "^Share not answering: $share/"
e2e_key "$APP_WID" Escape
app_end_status
kill -CONT "$server"
e2e_log "passed"
