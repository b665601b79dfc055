#include "main_window_shell.h"

#include "colours.h"
#include "platform/platform.h"
#include "program.h"
#include "text/floor_math.h"
#include "title_bar.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace kit {

ShellWindow::ShellWindow() : QMainWindow(nullptr) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(program().title_text);
    _positioned_once = false;
    _faded_once = false;
    _style_fixed = false;
    _fade_anim.reset();
}

ShellWindow::~ShellWindow() = default;

Chrome ShellWindow::_build_chrome(bool focusable_title_buttons) {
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

    c.title_bar = new TitleBar(this, focusable_title_buttons);
    inner_layout->addWidget(c.title_bar);

    c.separator = new QFrame(c.inner);
    c.separator->setFixedHeight(2);
    c.separator->setStyleSheet(QStringLiteral("background:") + QLatin1String(C_RED) +
                               QStringLiteral("; border:none;"));
    inner_layout->addWidget(c.separator);

    c.body = new QWidget(c.inner);
    inner_layout->addWidget(c.body, 1);
    return c;
}

QPoint ShellWindow::first_show_position(const QRect& avail, const QSize& size) {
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
    QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    move(first_show_position(screen->availableGeometry(), size()));
}

void ShellWindow::_start_fade() {
    if (_faded_once) return;
    _faded_once = true;
    setWindowOpacity(0.0);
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
    }
    _start_fade();
}

void ShellWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace kit
