#pragma once
// The night-vision check on pixels: everything a program shows may only be black or a shade of red.
//
// A pixel passes when, composited over black, its green and blue are both small next to its red:
//     green <= 0.36 * red + 8   and   blue <= 0.36 * red + 8
// This admits every kit colour (the brightest ratio is #ff5555, 0.33) and any antialiased blend of
// them, since a blend of two passing colours passes. White, grey, blue, green, yellow and purple
// fail; only near-black greys (below about 12 of 255) slip through as black. Fully transparent
// pixels show nothing and pass.
//
//     QVERIFY_NIGHT_VISION(window, "main window");
//     QVERIFY_NIGHT_VISION(combo->view()->window(), "open sensor list");
//     QVERIFY_NIGHT_VISION_SCREEN("everything on screen");

#include <QImage>
#include <QString>
#include <QTest>

class QPushButton;
class QWidget;

namespace testsupport {

// True when the colour is black or a shade of red by the rule above (rgb premultiplied over black).
bool is_night_colour(int red, int green, int blue);

// An empty string when every pixel passes; otherwise a readable message naming `what`, the number
// of offending pixels, the first one's position and colour.
QString night_vision_error(const QImage& image, const QString& what);

// Grabs the widget as it renders (QWidget::grab: window, dialog, popup, menu, tooltip) and checks it.
QString expect_night_vision(QWidget* widget, const QString& what);

// Grabs the screen area of a shown top-level window from the platform (what was flushed to it).
QString expect_night_vision_on_screen(QWidget* window, const QString& what);

// Every visible top-level widget: windows, open popups, menus and tooltips.
QString expect_all_windows_night_vision(const QString& what);

// Opens the context menu of `target` (a right click at `local`), highlights its first available
// entry and checks the open menu: the pixel rule above, a red border on all four sides, a visible
// highlight behind the current entry, an unavailable entry drawn dimmer than the available
// ones, and the red arrow as the pointer over it. The menu must offer at least one unavailable entry (Undo in a field not yet edited). Works
// for menus that run their own loop and for menus that pop up and return. Closes the menu; an empty
// string when all holds.
QString context_menu_error(QWidget* target, const QPoint& local, const QString& what);

// The frame of a push button with the keyboard focus: the middle of its left and top edges turns
// to the hot red (#ff5555) that focused text fields show, and differs from the resting button. The
// button's window must be the active one. Leaves the focus on the button.
QString focus_frame_error(QPushButton* button, const QString& what);

// The contrast ratio of two colours by their relative luminance (1 to 21), as in the WCAG.
double contrast_ratio(QRgb a, QRgb b);

// The mark of a widget with the keyboard focus (a line edit, combo box or button): compared with
// the same widget without focus, at least a ring around its box (half its perimeter in pixels: a
// round button's ring is much shorter than its box's) changes with a contrast of 3:1 or more. The widget's window must be the
// active one. Leaves the focus on the widget.
QString focus_mark_error(QWidget* widget, const QString& what);

// The look the launchers install: the caret-free proxy style over Fusion, the night palette and the
// given style sheet (the kit's sheet when empty).
void install_night_look(const QString& stylesheet = QString());

}  // namespace testsupport

#define QVERIFY_NIGHT_VISION(widget, what)                                        \
    do {                                                                          \
        const QString nv_error_ = testsupport::expect_night_vision((widget), (what)); \
        QVERIFY2(nv_error_.isEmpty(), qPrintable(nv_error_));                     \
    } while (false)

#define QVERIFY_NIGHT_VISION_SCREEN(what)                                                 \
    do {                                                                                  \
        const QString nv_error_ = testsupport::expect_all_windows_night_vision((what));  \
        QVERIFY2(nv_error_.isEmpty(), qPrintable(nv_error_));                             \
    } while (false)
