/*
 * Builds the frameless window's chrome and runs its first show: each show tries the
 * taskbar-minimise step, and the first one also sizes and places the window, focuses the first
 * editable field and starts the fade. _chrome, filled by _build_chrome, is what _scroll_body and
 * _unscroll_body work on. They swap the body in the inner layout for a scroll area holding it, at
 * the same index and stretch, and back again. _settle_layout flushes pending layout requests, so
 * size hints read after a swap are current.
 */
#include "main_window_shell.h"

#include "colours.h"
#include "platform/platform.h"
#include "program.h"
#include "text/floor_math.h"
#include "title_bar.h"

#include <QFrame>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

namespace kit {

ShellWindow::ShellWindow() : QMainWindow(nullptr) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(program().title_text);
}

ShellWindow::~ShellWindow() = default;

Chrome ShellWindow::_build_chrome() {
    Chrome c;
    c.rim = new QFrame(this);
    c.rim->setObjectName(QStringLiteral("rim"));
    auto* rim_layout = new QVBoxLayout(c.rim);
    rim_layout->setContentsMargins(2, 2, 2, 2);
    rim_layout->setSpacing(0);

    c.inner = new QFrame(c.rim);
    c.inner->setObjectName(QStringLiteral("inner"));
    auto* inner_layout = new QVBoxLayout(c.inner);
    inner_layout->setContentsMargins(0, 0, 0, 0);
    inner_layout->setSpacing(0);
    rim_layout->addWidget(c.inner);

    // It is parented to the window, but addWidget reparents it into the inner frame.
    c.title_bar = new TitleBar(this);
    inner_layout->addWidget(c.title_bar);

    c.separator = new QFrame(c.inner);
    c.separator->setFixedHeight(2);
    c.separator->setStyleSheet(QStringLiteral("background:") + QLatin1String(C_RED) +
                               QStringLiteral("; border:none;"));
    inner_layout->addWidget(c.separator);

    c.body = new QWidget(c.inner);
    inner_layout->addWidget(c.body, 1);
    _chrome = c;
    return c;
}

BodyScrollArea* ShellWindow::_scroll_body() {
    // A second call returns the existing scroll area; before _build_chrome has run, the result is
    // null.
    if (_body_scroll || !_chrome.inner || !_chrome.body) return _body_scroll;
    auto* inner_layout = qobject_cast<QBoxLayout*>(_chrome.inner->layout());
    // The body's index is kept, so the scroll area takes its exact place and stretch.
    const int at = inner_layout ? inner_layout->indexOf(_chrome.body) : -1;
    if (at < 0) return nullptr;
    inner_layout->removeWidget(_chrome.body);
    _body_scroll = new BodyScrollArea(_chrome.body, _chrome.inner);
    inner_layout->insertWidget(at, _body_scroll, 1);
    // The window's minimum height is the scrolling body's from now on, not the whole body's.
    _settle_layout();
    // The scroll area's vertical bar can make the window need more width. A minimum width is
    // raised only when one was already set (above 0) and falls below the need.
    const int need = minimumSizeHint().width();
    if (need > width()) {
        if (minimumWidth() > 0 && minimumWidth() < need) setMinimumWidth(need);
        resize(need, height());
    }
    return _body_scroll;
}

void ShellWindow::_unscroll_body() {
    if (!_body_scroll || !_chrome.inner || !_chrome.body) return;
    auto* inner_layout = qobject_cast<QBoxLayout*>(_chrome.inner->layout());
    const int at = inner_layout ? inner_layout->indexOf(_body_scroll) : -1;
    if (at < 0) return;
    inner_layout->removeWidget(_body_scroll);
    // takeWidget hands the body back. The filter the scroll area put on it is removed, and the
    // body is shown again, because reparenting hides a widget.
    QWidget* body = _body_scroll->takeWidget();
    body->removeEventFilter(_body_scroll);
    body->setParent(_chrome.inner);
    inner_layout->insertWidget(at, body, 1);
    body->show();
    // The member is nulled before the delete, so it never holds a dangling pointer.
    delete std::exchange(_body_scroll, nullptr);
    _settle_layout();
}

void ShellWindow::_settle_layout() {
    // Each round delivers one level of nested layout requests, so up to 8 levels of nesting
    // settle. The window's own layout is then activated.
    for (int depth = 0; depth < 8; ++depth) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout* own = layout()) own->activate();
}

void ShellWindow::_fit_narrow_screen(const QRect& avail) {
    if (BodyScrollArea* scroll = body_scroll()) {
        // Example: a 700 px window with a 680 px scroll area has 20 px around it; a body needing
        // 640 px plus a 16 px bar needs 656 px, so 676 px in all. On a 650 px screen the body
        // therefore scrolls sideways.
        const int around = width() - scroll->width();
        const int body = scroll->widget()->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width();
        if (around + body > avail.width()) scroll->scroll_sideways();
    }
    setMinimumWidth(avail.width());
    resize(avail.width(), height());
}

QPoint ShellWindow::first_show_position(const QRect& avail, const QSize& size) {
    // The floor keeps a window larger than the screen above and left of the centre. With a
    // 1920x1040 screen at (0,0) and a 460x600 window, the result is (730, 146).
    const auto dx = text::floor_div(std::int64_t{avail.width() - size.width()}, std::int64_t{2});
    const auto dy = text::floor_div(std::int64_t{avail.height() - size.height()}, std::int64_t{3});
    return QPoint(avail.left() + static_cast<int>(dx), avail.top() + static_cast<int>(dy));
}

void ShellWindow::_enable_taskbar_minimise() {
    if (_style_fixed) return;
    _style_fixed = true;
    platform::add_minimise_box(this);
}

void ShellWindow::_place_on_first_show() {
    const QSize hint = minimumSizeHint();
    resize(std::max(hint.width(), 460), hint.height());
    QScreen* screen = this->screen();
    // With no screen the window keeps its size and is not moved.
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    if (hint.height() > avail.height()) {
        // Too tall for the screen: the body scrolls and the window takes the available height.
        _scroll_body();
        resize(width(), avail.height());
    }
    move(first_show_position(avail, size()));
}

void ShellWindow::_start_fade() {
    if (_faded_once) return;
    _faded_once = true;
    setWindowOpacity(0.0);
    // The animation is kept after it ends, so fade_animation stays valid.
    _fade_anim = std::make_unique<QPropertyAnimation>(this, QByteArrayLiteral("windowOpacity"));
    _fade_anim->setDuration(260);
    _fade_anim->setStartValue(0.0);
    _fade_anim->setEndValue(1.0);
    _fade_anim->start();
}

void ShellWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    _enable_taskbar_minimise();
    if (!_positioned_once) {
        _positioned_once = true;
        _place_on_first_show();
        _focus_first_input();
    }
    _start_fade();
}

namespace {
// Hidden on purpose by the program (itself or a container), not merely not shown yet: during the
// window's first show some children are still on their way to being shown.
bool hidden_by_program(const QWidget* w) {
    // The explicit show/hide attribute separates a widget hidden by a hide call from one that
    // simply has not been shown yet during the first show.
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (p->isHidden() && p->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
    return false;
}
}  // namespace

void ShellWindow::_focus_first_input() {
    QWidget* now = focusWidget();
    // If the program already focused something outside the title bar, the focus stays where it is.
    if (now && now != this && !(_chrome.title_bar && _chrome.title_bar->isAncestorOf(now))) return;
    // The walk follows the focus chain from the window until it comes back round to it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (!edit || !isAncestorOf(edit) || !edit->isEnabled() || edit->isReadOnly() || hidden_by_program(edit) ||
            !(edit->focusPolicy() & Qt::TabFocus))
            continue;
        edit->setFocus(Qt::TabFocusReason);
        // The field's whole text is selected, so the first keystroke replaces it.
        edit->selectAll();
        return;
    }
}

bool ShellWindow::focusNextPrevChild(bool next) {
    // When the base class moves no focus, nothing is scrolled.
    if (!QMainWindow::focusNextPrevChild(next)) return false;
    QWidget* now = QApplication::focusWidget();
    if (_body_scroll && now && _body_scroll->widget()->isAncestorOf(now)) _body_scroll->ensureWidgetVisible(now);
    return true;
}

void ShellWindow::keyPressEvent(QKeyEvent* event) {
    // Esc reaching the window closes it; every other key goes to QMainWindow.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace kit
