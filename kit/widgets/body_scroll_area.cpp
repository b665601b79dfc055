#include "body_scroll_area.h"

#include "style_sheet.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

namespace kit {

BodyScrollArea::BodyScrollArea(QWidget* body, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("bodyScroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(scroll_bar_rules(Qt::Vertical));
    setWidget(body);
}

int BodyScrollArea::asked_height() const {
    const QWidget* body = widget();
    int height = body->minimumSizeHint().height();
    // A body of wrapping texts is as tall as they are at the width it gets.
    if (body->hasHeightForWidth())
        height = std::max(height, body->heightForWidth(std::max(viewport()->width(), body->minimumSizeHint().width())));
    return std::min(height + 2 * frameWidth(), *_room);
}

QSize BodyScrollArea::minimumSizeHint() const {
    const QSize own = QScrollArea::minimumSizeHint();
    if (!widget()) return own;
    if (_sideways) return QSize(own.width(), _room ? asked_height() : own.height());
    const int bar = verticalScrollBar()->sizeHint().width();
    return QSize(std::max(own.width(), widget()->minimumSizeHint().width() + bar), _room ? asked_height() : own.height());
}

QSize BodyScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    const QSize body = widget()->sizeHint();
    return QSize(body.width() + verticalScrollBar()->sizeHint().width(), _room ? asked_height() : body.height());
}

void BodyScrollArea::set_room(int height) {
    _room = std::max(0, height);
    updateGeometry();
}

bool BodyScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The body's layout has changed: what this area asks for may have too.
    if (_room && watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void BodyScrollArea::lay_out_window() {
    // Each layout tells the one above it of its new size only when it is laid out itself.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (QLayout* l = w->layout()) l->activate();
        if (w->isWindow()) break;
    }
}

void BodyScrollArea::bring_into_view(QWidget* child) {
    QWidget* body = widget();
    if (!child || !body || !body->isAncestorOf(child)) return;
    // The window takes its new size first, then the body its own, then its rows their places.
    if (QLayout* rows = body->layout()) rows->activate();
    lay_out_window();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    if (QLayout* rows = body->layout()) rows->activate();
    constexpr int gap = 10;
    const QRect in_body(child->mapTo(body, QPoint(0, 0)), child->size());
    // The centre with margins of half its size and the gap: the whole box.
    ensureVisible(in_body.center().x(), in_body.center().y(), in_body.width() / 2 + gap, in_body.height() / 2 + gap);
}

void BodyScrollArea::scroll_sideways() {
    if (_sideways) return;
    _sideways = true;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setStyleSheet(scroll_bar_rules(Qt::Horizontal));
    updateGeometry();
}

void BodyScrollArea::show_focus() { bring_into_view(QApplication::focusWidget()); }

}  // namespace kit
