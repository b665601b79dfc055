#pragma once
// The frameless main-window shell of brenholt, pelcora and istrane: the constructor prelude, the
// chrome around the program's body, first-show placement, the 260 ms fade-in, the taskbar-minimise
// step and Esc to close.

#include "body_scroll_area.h"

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

    void _enable_taskbar_minimise();

    // What the first show has done so far: placed the window, started its fade, tried the taskbar
    // step; and the fade's animation, kept after it ends (none before the first show).
    bool positioned_once() const { return _positioned_once; }
    bool faded_once() const { return _faded_once; }
    bool style_fixed() const { return _style_fixed; }
    QPropertyAnimation* fade_animation() const { return _fade_anim.get(); }

    // The body's scroll area once the body scrolls (the screen was too short), else none.
    BodyScrollArea* body_scroll() const { return _body_scroll; }

    // Where the kit's first-show rule puts a window of `size` inside `avail`.
    static QPoint first_show_position(const QRect& avail, const QSize& size);

protected:
    // Builds rim, inner frame, title bar, separator and an empty body; the caller fills the body and
    // finishes with setCentralWidget(chrome.rim).
    Chrome _build_chrome();
    // On the first show: unless the program gave focus to a widget of its body, the first text
    // field in the focus chain takes it, its text selected, so typing starts at once.
    void _focus_first_input();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab into a scrolling body from outside it (the title bar) brings the new focus into view, as
    // Tab inside it does.
    bool focusNextPrevChild(bool next) override;
    // The first-show placement (called once, after _positioned_once was set). The kit's rule: at
    // least 460 px wide, the minimum-size-hint height, centred, one third of the free height down.
    virtual void _place_on_first_show();
    // The fade from opacity 0 to 1 over 260 ms (started once).
    void _start_fade();
    // Puts the body into a scroll area under the title bar (once), so the window may be shorter than
    // its content; widens the window when the scroll bar needs room. Placement calls it when the
    // screen's available height is below the window's minimum height.
    BodyScrollArea* _scroll_body();
    // Puts the body back under the title bar, out of its scroll area, for a window that has the
    // room for it again.
    void _unscroll_body();
    // Lays the window out now, nested layouts included: a changed size travels up the nested
    // layouts one posted request at a time, so the window's minimum size is only right once they
    // have all arrived.
    void _settle_layout();
    // On a screen narrower than the window: the window takes the screen's width and, where its
    // scrolling body needs more, the body scrolls sideways too.
    void _fit_narrow_screen(const QRect& avail);

private:
    bool _positioned_once = false;
    bool _faded_once = false;
    bool _style_fixed = false;
    std::unique_ptr<QPropertyAnimation> _fade_anim;
    Chrome _chrome;
    BodyScrollArea* _body_scroll = nullptr;
};

}  // namespace kit
