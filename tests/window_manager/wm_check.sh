#!/usr/bin/env bash
# The programs on an X11 desktop with a reparenting window manager: Xvfb with openbox.
#   1. test_window_manager (Qt Test, on the xcb platform): first-show placement, drop-down lists
#      under their box (also right after a drag of the title bar), growth keeping the top-left
#      corner, vondrel's remembered position (one from a larger screen opening whole) and its
#      dialogs beside the widget.
#   2. The real vondrel program, first with no position stored: it saves the place the window
#      manager gives it. Then started five times: it opens at the stored position, saves that
#      position a quarter of a second after it shows, and opens there again at the next start.
#   3. vondrel with a tray (trayer) that starts 3 s after it: its icon is docked in the tray and
#      "-" hides the widget into it; when the tray quits, the widget comes back and "-" is disabled;
#      when a tray starts again, the icon is docked in it and "-" is enabled again. Idle beside
#      that tray (refresh every 60 minutes), the widget wakes at most 10 times in 30 s.
#   4. vondrel started again while it runs hidden in the tray: the widget comes forward, the second
#      start ends within a second, and one widget stays.
#   5. The pointer over the context menus (cursor_check.sh), and the text fields and drop-down lists
#      as the screen shows them at every scale (fields_check.sh).
#   6. vondrel's remembered place past a TIME row as wide as the screen (test_vondrel_wide_row).
# Every wait polls with a deadline. Ends with "wmtest: N passed, N failed".
#
# usage: wm_check.sh BUILD_DIR
# QUORVEL_WM_DISPLAY=:N picks the display number; without it Xvfb takes a free one.
set -euo pipefail

build="$(cd "${1:?usage: wm_check.sh BUILD_DIR}" && pwd)"
test_exe="$build/tests/window_manager/test_window_manager"
vondrel="$build/bin/vondrel"
for f in "$test_exe" "$vondrel"; do
  [ -x "$f" ] || { echo "wm_check: $f is not built" >&2; exit 2; }
done
for tool in Xvfb openbox xprop wmctrl xdotool xwininfo trayer; do
  command -v "$tool" >/dev/null || { echo "wm_check: $tool is missing (./quorvel sets it up)" >&2; exit 2; }
done

work="$(mktemp -d)"
pids=()
vondrel_pid=""
tray_pid=""
cleanup() {
  local p
  [ -z "$vondrel_pid" ] || kill "$vondrel_pid" 2>/dev/null || true
  [ -z "$tray_pid" ] || kill "$tray_pid" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds or the deadline passes.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# The X server, 1920 x 1080 like a common desktop screen.
if [ -n "${QUORVEL_WM_DISPLAY:-}" ]; then
  display="$QUORVEL_WM_DISPLAY"
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
else
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 20 test -s "$work/display" || { cat "$work/xvfb.log" >&2; echo "wm_check: Xvfb did not start" >&2; exit 1; }
  display=":$(head -n1 "$work/display")"
fi
export DISPLAY="$display"
wait_for 20 xprop -root -display "$display" >/dev/null 2>&1 || { cat "$work/xvfb.log" >&2; echo "wm_check: no X server on $display" >&2; exit 1; }

# The window manager, with a home of its own so that no user configuration counts.
mkdir -p "$work/openbox-home"
HOME="$work/openbox-home" openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_running || { cat "$work/openbox.log" >&2; echo "wm_check: openbox did not start" >&2; exit 1; }

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS   : $1"; }
fail() { failed=$((failed + 1)); echo "FAIL!  : $1"; }

# 1. The Qt Test executable.
set +e
(cd "$work" && QT_QPA_PLATFORM=xcb "$test_exe") | tee "$work/qt.log"
qt_status=${PIPESTATUS[0]}
set -e
totals="$(grep -E '^Totals:' "$work/qt.log" | tail -n1)"
if [[ "$totals" =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
  passed=$((passed + BASH_REMATCH[1]))
  failed=$((failed + BASH_REMATCH[2]))
fi
if [ "$qt_status" -ne 0 ] && [[ ! "$totals" =~ [1-9][0-9]*\ failed ]]; then
  fail "test_window_manager ended with status $qt_status"
fi

# 2. The real vondrel program with a stored position.
home="$work/vondrel-home"
settings="$home/Documents/Quorvel/vondrel/vondrel_config.json"
mkdir -p "$(dirname "$settings")"
stored_x=300
stored_y=200
# No coordinates and no automatic location: the widget asks no server for anything.
printf '{"latitude": "", "longitude": "", "auto_location": false, "allow_ip_fallback": false, "window_x": %d, "window_y": %d}' \
  "$stored_x" "$stored_y" >"$settings"

start_vondrel() {
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb "$vondrel" >>"$work/vondrel.log" 2>&1 &
  vondrel_pid=$!
}
stop_vondrel() {
  kill "$vondrel_pid" 2>/dev/null || true
  wait "$vondrel_pid" 2>/dev/null || true
  vondrel_pid=""
}
# The "x y" of the program's window as the window manager reports it.
vondrel_position() { wmctrl -lpG | awk -v pid="$vondrel_pid" '$3 == pid { print $4, $5; exit }'; }
vondrel_shown() { [ -n "$(vondrel_position)" ]; }
vondrel_at() { [ "$(vondrel_position)" = "$1" ]; }
# The program saves by writing a new file and renaming it over the old one: a new inode.
inode() { stat -c %i "$settings" 2>/dev/null || echo none; }
saved_since() { [ "$(inode)" != "$1" ]; }
saved_position() {
  local x y
  x="$(grep -o '"window_x": *-\?[0-9]*' "$settings" | grep -o -- '-\?[0-9]*$')"
  y="$(grep -o '"window_y": *-\?[0-9]*' "$settings" | grep -o -- '-\?[0-9]*$')"
  echo "$x $y"
}

# A first start with no position stored: the place the window manager gives the new window is the
# place saved, also when it comes after the first save.
stored_file="$(cat "$settings")"
printf '{"latitude": "", "longitude": "", "auto_location": false, "allow_ip_fallback": false}' >"$settings"
start_vondrel
saved_where_it_stands() { [ -n "$(vondrel_position)" ] && [ "$(saved_position)" = "$(vondrel_position)" ]; }
if wait_for 20 vondrel_shown && sleep 1 && wait_for 10 saved_where_it_stands; then
  pass "first start: vondrel saves the place the window manager gave it, $(vondrel_position)"
else
  fail "first start: vondrel saved \"$(saved_position)\" while it stands at $(vondrel_position)"
fi
stop_vondrel
printf '%s' "$stored_file" >"$settings"

# Qt reads the window manager's first events in a race with the framing of the window: several
# starts, each from the file the one before saved.
for start in 1 2 3 4 5; do
  before="$(inode)"
  expected="$(saved_position)"
  start_vondrel
  if ! wait_for 20 vondrel_shown; then
    fail "start $start: vondrel did not show its window"
    stop_vondrel
    continue
  fi
  if wait_for 10 vondrel_at "$expected"; then
    pass "start $start: vondrel opens at the stored position $expected"
  else
    fail "start $start: vondrel opens at $(vondrel_position), stored $expected"
  fi
  if wait_for 20 saved_since "$before"; then
    saved="$(saved_position)"
    [ "$saved" = "$stored_x $stored_y" ] && pass "start $start: vondrel saves the position it stands at" ||
      fail "start $start: vondrel saved $saved while it stands at $(vondrel_position)"
  else
    fail "start $start: vondrel did not save its position"
  fi
  stop_vondrel
done

# 3. A tray that comes after the widget, as at login when the widget starts beside the panel, that
# quits later and starts again. The widget logs where its hide button stands each time the tray
# comes or goes. Nothing is due within the idle measurement: the forecast every 60 minutes.
printf '{"latitude": "", "longitude": "", "auto_location": false, "allow_ip_fallback": false, "refresh_minutes": 60, "window_x": %d, "window_y": %d}' \
  "$stored_x" "$stored_y" >"$settings"
start_vondrel_with_tray_log() {
  : >"$work/tray.log"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="vondrel.tray.info=true" \
    "$vondrel" >"$work/tray.log" 2>&1 &
  vondrel_pid=$!
}
vondrel_window() { wmctrl -lp | awk -v pid="$vondrel_pid" '$3 == pid { print $1; exit }'; }
tray_window() { wmctrl -lp | awk -v pid="$tray_pid" '$3 == pid { print $1; exit }'; }
# The program's window id stays known while it is hidden (wmctrl lists only shown windows).
map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ { print $3 }'; }
window_mapped() { [ "$(map_state "$1")" = IsViewable ]; }
window_unmapped() { [ "$(map_state "$1")" = IsUnMapped ]; }
icon_docked() {
  local tray
  tray="$(tray_window)"
  [ -n "$tray" ] && xwininfo -tree -id "$tray" 2>/dev/null | grep -q '("vondrel" "vondrel")'
}
logged() { grep -q "$1" "$work/tray.log"; }
disabled_again() { [ "$(grep -c 'no tray: hide button disabled' "$work/tray.log")" -ge 2 ]; }
enabled_again() { [ "$(grep -c 'tray: hide button enabled' "$work/tray.log")" -ge 2 ]; }
start_tray() {
  trayer --edge top --align right --widthtype pixel --width 200 --height 32 >"$work/trayer.log" 2>&1 &
  tray_pid=$!
}
# How often the threads of vondrel have gone to sleep so far: each wake-up ends in one.
wakeups() { cat /proc/"$vondrel_pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'; }
# "x y" of the hide button in the last "tray: hide button enabled at X,Y" line.
hide_button_at() { grep -o 'tray: hide button enabled at [0-9]*,[0-9]*' "$work/tray.log" | tail -n1 | grep -o '[0-9]*,[0-9]*$' | tr , ' '; }

start_vondrel_with_tray_log
window=""
if wait_for 20 vondrel_shown; then
  window="$(vondrel_window)"
  logged 'no tray: hide button disabled' && pass "no tray yet: vondrel's hide button is disabled" ||
    fail "no tray yet: vondrel did not report its hide button disabled ($(cat "$work/tray.log"))"
  sleep 3
  start_tray
  wait_for 10 icon_docked && pass "a tray started 3 s later docks vondrel's icon" ||
    fail "a tray started 3 s later: vondrel's icon is not docked in it"
  if wait_for 10 logged 'tray: hide button enabled'; then
    read -r bx by <<<"$(hide_button_at)"
    xdotool mousemove "$bx" "$by" click 1
    wait_for 5 window_unmapped "$window" && pass "with the late tray, \"-\" hides vondrel into it" ||
      fail "with the late tray, a click of \"-\" at $bx,$by left vondrel $(map_state "$window")"
  else
    fail "a tray started 3 s later: vondrel's hide button stays disabled"
  fi
  kill "$tray_pid" 2>/dev/null || true
  wait "$tray_pid" 2>/dev/null || true
  tray_pid=""
  wait_for 10 window_mapped "$window" && pass "the tray quits: hidden vondrel shows again" ||
    fail "the tray quits: vondrel stays $(map_state "$window")"
  wait_for 10 disabled_again && pass "the tray quits: vondrel's hide button is disabled again" ||
    fail "the tray quits: vondrel did not disable its hide button again ($(cat "$work/tray.log"))"
  start_tray
  wait_for 10 icon_docked && pass "a tray started again docks vondrel's icon" ||
    fail "a tray started again: vondrel's icon is not docked in it"
  wait_for 10 enabled_again && pass "a tray started again: vondrel's hide button is enabled again" ||
    fail "a tray started again: vondrel's hide button stays disabled ($(cat "$work/tray.log"))"
  # Idle: the pointer away from the widget, nothing due for an hour. The tray is followed by the X
  # server's notices, not asked after.
  xdotool mousemove 1919 1079
  sleep 2
  before="$(wakeups)"
  sleep 30
  woke=$(($(wakeups) - before))
  ((woke <= 10)) && pass "idle beside a tray, vondrel wakes $woke times in 30 s" ||
    fail "idle beside a tray, vondrel wakes $woke times in 30 s (at most 10)"
  kill "$tray_pid" 2>/dev/null || true
  wait "$tray_pid" 2>/dev/null || true
  tray_pid=""
else
  fail "vondrel with a late tray: no window"
fi
stop_vondrel

# 4. A second start of the same user's widget (the menu after the autostart at login), while the
# widget is hidden in the tray.
start_vondrel_with_tray_log
wait_for 20 vondrel_shown || true
start_tray
if vondrel_shown && wait_for 10 logged 'tray: hide button enabled'; then
  window="$(vondrel_window)"
  read -r bx by <<<"$(hide_button_at)"
  xdotool mousemove "$bx" "$by" click 1
  if wait_for 5 window_unmapped "$window"; then
    set +e
    # Bounded, so that a second widget that stays cannot hold up the check. Within a second is what
    # it takes of the processor (user and system time); on a busy machine its wall time also holds
    # its wait for a core, so the wall clock only bounds it to the 10 s of a start that stays.
    TIMEFORMAT='%R %U %S'
    { time HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" QT_QPA_PLATFORM=xcb timeout 10 "$vondrel" >>"$work/second.log" 2>&1; } 2>"$work/second.time"
    second_status=$?
    set -e
    read -r wall_s user_s sys_s <"$work/second.time"
    cpu_ms="$(awk -v u="$user_s" -v s="$sys_s" 'BEGIN { printf "%d", (u + s) * 1000 }')"
    [ "$second_status" -eq 0 ] && [ "$cpu_ms" -lt 1000 ] &&
      pass "a second start ends within a second of processor time ($cpu_ms ms, $wall_s s in all)" ||
      fail "a second start took $cpu_ms ms of processor time, $wall_s s in all, with status $second_status ($(cat "$work/second.log"))"
    wait_for 5 window_mapped "$window" && pass "a second start brings the widget back from the tray" ||
      fail "a second start: the hidden widget stays $(map_state "$window")"
    widgets="$(wmctrl -lx | grep -c ' vondrel\.vondrel ' || true)"
    [ "$widgets" -eq 1 ] && pass "after a second start one widget is shown" ||
      fail "after a second start $widgets widgets are shown"
  else
    fail "a second start: \"-\" did not hide the widget first ($(map_state "$window"))"
  fi
else
  fail "a second start: no widget with a tray to begin with"
fi
stop_vondrel
kill "$tray_pid" 2>/dev/null || true
wait "$tray_pid" 2>/dev/null || true
tray_pid=""

# qt_test_at_scales NAME SCALE...: the Qt Test executable NAME of this folder on the X server, once at
# each QT_SCALE_FACTOR given; adds its results to the stage's counts.
qt_test_at_scales() {
  local name="$1" exe="$build/tests/window_manager/$1" scale status totals
  shift
  if [ ! -x "$exe" ]; then
    fail "$name is not built"
    return
  fi
  for scale in "$@"; do
    set +e
    (cd "$work" && QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$exe") | tee "$work/$name-$scale.log"
    status=${PIPESTATUS[0]}
    set -e
    totals="$(grep -E '^Totals:' "$work/$name-$scale.log" | tail -n1)"
    if [[ "$totals" =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
      passed=$((passed + BASH_REMATCH[1]))
      failed=$((failed + BASH_REMATCH[2]))
    fi
    if [ "$status" -ne 0 ] && [[ ! "$totals" =~ [1-9][0-9]*\ failed ]]; then
      fail "$name at scale $scale ended with status $status"
    fi
  done
}

. "$(dirname "${BASH_SOURCE[0]}")/cursor_check.sh"
. "$(dirname "${BASH_SOURCE[0]}")/fields_check.sh"
# vondrel whose TIME row fills the screen (at scale 3 on this screen): the window manager's moves on
# the way never become the place the user chose; at the fractional scales, no row wraps or is cut
# for the pixel the X server may take from the window's width.
qt_test_at_scales test_vondrel_wide_row 1.25 1.5 1.75 2 3

echo "wmtest: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
