#!/usr/bin/env bash
# F4 with an attribute: counts in the rows and cache files beside the maps; an edited map is
# counted again on the next pass; Delete removes the caches and the next pass rebuilds them.
set -euo pipefail
source "$E2E_DIR/lib.sh"
e2e_setup
source "$E2E_DIR/app_lib.sh"

app_workspace
printf '%s\r\nlevels/\r\n' "$game" >"$start/bakeUI.ini"
printf '{\n"classname" "hole"\n"radius" "0.2"\n"radius" "0.3"\n}\n' >"$levels/alpha.map"
printf '{\r\n"classname" "hole"\r\n\t"radius" "0.2"\r\n"Radius" "1"\r\n}\r\n' >"$levels/bravo.map"
printf '{\n"radius" "0.2"\n"radiusx" "1"\n}\n' >"$levels/charlie.map"

# The attribute column of a level row (columns 57 to 77), without trailing blanks.
attribute_column() { app_row "$1" "$2" | cut -c57-77 | sed 's/ *$//'; }

app_start "$start"
e2e_wait_screen "$APP_WID" 10 '^3 map files found'
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "column without an attribute" "  Not applicable" "$(attribute_column "$text" 9)"
[ -z "$(find "$levels" -name '*.dat')" ] || e2e_fail "cache files exist before any attribute"

e2e_log "F4 radius: the counts and one cache file per map"
e2e_key "$APP_WID" F4
e2e_wait_screen "$APP_WID" 10 '^Which attribute do you wish to check across your maps\? '
e2e_type "$APP_WID" radius
e2e_key "$APP_WID" Return
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "header" "$APP_TITLE - Scanned for attribute \"radius\"" "$(app_row "$text" 1)"
e2e_expect_eq "alpha's count" "       2 instances" "$(attribute_column "$text" 9)"
e2e_expect_eq "bravo's count" "       0 instances" "$(attribute_column "$text" 10)"
e2e_expect_eq "charlie's count" "       1 instance" "$(attribute_column "$text" 11)"
e2e_expect_eq "alpha's cache" "$(printf '2\r\n' | od -c)" "$(od -c <"$levels/.alpha-radius.dat")"
e2e_expect_eq "bravo's cache" "$(printf '0\r\n' | od -c)" "$(od -c <"$levels/.bravo-radius.dat")"
e2e_expect_eq "charlie's cache" "$(printf '1\r\n' | od -c)" "$(od -c <"$levels/.charlie-radius.dat")"

e2e_log "an edited map is counted again on the next pass"
sleep 1.1  # the edit lands in a later second than the cache file
printf '"radius" "0.4"\n' >>"$levels/bravo.map"
e2e_key "$APP_WID" Up  # on the first row: only a new pass
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "bravo's new count" "       1 instance" "$(attribute_column "$text" 10)"
e2e_expect_eq "bravo's new cache" "$(printf '1\r\n' | od -c)" "$(od -c <"$levels/.bravo-radius.dat")"

e2e_log "a fresh cache file is believed until Delete resets it"
# Written beside it and renamed over it: a pass woken by a write in place could find the cache
# empty, count the map anew and write its own count over this one.
printf '7\r\n' >"$levels/.charlie-radius.new"
touch -d '+1 minute' "$levels/.charlie-radius.new"
mv "$levels/.charlie-radius.new" "$levels/.charlie-radius.dat"
e2e_key "$APP_WID" Up
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "charlie from its cache" "       7 instances" "$(attribute_column "$text" 11)"
e2e_key "$APP_WID" Delete
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "charlie counted anew" "       1 instance" "$(attribute_column "$text" 11)"
e2e_expect_eq "charlie's rebuilt cache" "$(printf '1\r\n' | od -c)" \
  "$(od -c <"$levels/.charlie-radius.dat")"
for name in alpha bravo charlie; do
  [ -f "$levels/.$name-radius.dat" ] || e2e_fail "the cache of $name was not rebuilt"
done

e2e_log "another attribute: new cache files, the old ones stay"
e2e_key "$APP_WID" F4
e2e_wait_screen "$APP_WID" 10 '^Which attribute do you wish to check across your maps\? '
e2e_type "$APP_WID" classname
e2e_key "$APP_WID" Return
text=$(app_screen "$game/shot.bmp")
e2e_expect_eq "alpha's classname count" "       1 instance" "$(attribute_column "$text" 9)"
e2e_expect_eq "charlie's classname count" "       0 instances" "$(attribute_column "$text" 11)"
[ -f "$levels/.alpha-classname.dat" ] || e2e_fail "no cache file for the new attribute"
[ -f "$levels/.alpha-radius.dat" ] || e2e_fail "the former attribute's cache file went away"

e2e_key "$APP_WID" Escape
app_end_status
e2e_log "passed"
