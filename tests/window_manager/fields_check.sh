# The text fields and drop-down lists as the X server shows them, at every scale a user may set: no
# light pixel at the caret while typing, selecting and blinking, and every list whole and marked.
# Sourced by wm_check.sh after its X server and window manager run; adds its results to the stage's
# counts.
qt_test_at_scales test_fields_on_screen 1 1.25 1.5 1.75 2
