# The pointer over the programs' context menus, as the X server shows it (XFixes): the kit's red
# arrow at scale 1 and again at scale 2, where it is drawn at twice the size. Sourced by wm_check.sh
# after its X server and window manager run; adds its results to the stage's counts.
cursor_exe="$build/tests/window_manager/test_cursor_images"
if [ ! -x "$cursor_exe" ]; then
  fail "test_cursor_images is not built"
else
  for cursor_scale in 1 2; do
    set +e
    (cd "$work" && QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$cursor_scale" "$cursor_exe") | tee "$work/cursor-$cursor_scale.log"
    cursor_status=${PIPESTATUS[0]}
    set -e
    cursor_totals="$(grep -E '^Totals:' "$work/cursor-$cursor_scale.log" | tail -n1)"
    if [[ "$cursor_totals" =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
      passed=$((passed + BASH_REMATCH[1]))
      failed=$((failed + BASH_REMATCH[2]))
    fi
    if [ "$cursor_status" -ne 0 ] && [[ ! "$cursor_totals" =~ [1-9][0-9]*\ failed ]]; then
      fail "test_cursor_images at scale $cursor_scale ended with status $cursor_status"
    fi
  done
fi
