#pragma once
// The frameless main-window shell of brenholt, pelcora and istrane: the constructor prelude, the
// chrome around the program's body, first-show placement, the 260 ms fade-in, the taskbar-minimise
// step and Esc to close.

#include <QMainWindow>

#include <memory>

class QFrame;
class QPropertyAnimation;

namespace kit {

class TitleBar;

struct Chrome {
    QFrame* rim = nullptr;        // "rim": 2 px red margins, the central widget
    QFrame* inner = nullptr;      // "inner": black interior
    TitleBar* title_bar = nullptr;
    QFrame* separator = nullptr;  // 2 px red line under the title bar
    QWidget* body = nullptr;      // the program's controls go here (stretch 1)
};

class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    // The prelude: frameless and minimise-button flags, the window title from the program's
    // TITLE_TEXT, the shell flags cleared. The subclass then builds its UI.
    ShellWindow();
    ~ShellWindow() override;

    bool _positioned_once = false;
    bool _faded_once = false;
    bool _style_fixed = false;
    std::unique_ptr<QPropertyAnimation> _fade_anim;

    void _enable_taskbar_minimise();

    // Where the kit's first-show rule puts a window of `size` inside `avail`.
    static QPoint first_show_position(const QRect& avail, const QSize& size);

protected:
    // Builds rim, inner frame, title bar, separator and an empty body; the caller fills the body and
    // finishes with setCentralWidget(chrome.rim).
    Chrome _build_chrome(bool focusable_title_buttons = true);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The first-show placement (called once, after _positioned_once was set). The kit's rule: at
    // least 460 px wide, the minimum-size-hint height, centred, one third of the free height down.
    virtual void _place_on_first_show();
    // The fade from opacity 0 to 1 over 260 ms (started once).
    void _start_fade();
};

}  // namespace kit
