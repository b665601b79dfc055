/*
 * Builds the custom title bar and moves its window by hand. A left press records where the pointer
 * holds the window, and each move with the left button held places the window at the pointer minus
 * that offset. A release clears the offset. The caption and the badge read the stored program
 * info, so set_program must have run first.
 */
#include "title_bar.h"

#include "program.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace kit {

TitleBar::TitleBar(QWidget* win) : QFrame(win) {
    setObjectName(QStringLiteral("titlebar"));
    setFixedHeight(30);
    _win = win;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 4, 0);
    row->setSpacing(6);

    caption = new QLabel(program().title_text, this);
    caption->setObjectName(QStringLiteral("titletext"));
    row->addWidget(caption);
    row->addStretch(1);

    badge = new QLabel(QStringLiteral("v") + program().version, this);
    badge->setObjectName(QStringLiteral("verbadge"));
    row->addWidget(badge);
    row->addSpacing(6);

    auto make_button = [&](const QString& glyph) {
        auto* b = new QPushButton(glyph, this);
        b->setObjectName(QStringLiteral("titlebtn"));
        b->setFixedSize(30, 26);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    btn_min = make_button(QStringLiteral("\u2014"));
    // Connected to the window rather than the bar, so minimise and close act on win.
    connect(btn_min, &QPushButton::clicked, _win, &QWidget::showMinimized);
    btn_close = make_button(QStringLiteral("\u2715"));
    connect(btn_close, &QPushButton::clicked, _win, &QWidget::close);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Taken from the frame's top-left corner because move() places the frame: a pointer at (500,
    // 300) over a frame at (400, 280) gives an offset of (100, 20).
    _drag_offset = event->globalPosition().toPoint() - _win->frameGeometry().topLeft();
    event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    // Moves happen only during a drag that began with a left press on the bar; any other move
    // returns without being accepted.
    if (!_drag_offset || !(event->buttons() & Qt::LeftButton)) return;
    _win->move(event->globalPosition().toPoint() - *_drag_offset);
    event->accept();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    _drag_offset.reset();
    event->accept();
}

}  // namespace kit
