# The pointer over the programs' context menus, as the X server shows it (XFixes): the kit's red
# arrow at scale 1 and again at scale 2, where it is drawn at twice the size. Sourced by wm_check.sh
# after its X server and window manager run; adds its results to the stage's counts.
qt_test_at_scales test_cursor_images 1 2
