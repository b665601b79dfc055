/*
 * Paints the field's own caret: a timer, started on focus in and stopped on focus out, flips a
 * visible phase, and every cursor move, text change or focus gain resets that phase to visible, so
 * the caret stays solid while the user types. Each paint lets QLineEdit draw, turns back Qt's
 * inverted caret around the cursor rectangle, then fills a 2 px red bar when the field has focus,
 * is enabled, is editable and the phase is on.
 */
#include "line_edit.h"

#include "colours.h"
#include "native_caret.h"
#include "palette.h"
#include "text/floor_math.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace kit {

NVLineEdit::NVLineEdit(QWidget* parent) : QLineEdit(parent) { _setup(); }

NVLineEdit::NVLineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) { _setup(); }

void NVLineEdit::_setup() {
    _variant = program().line_edit;
    setCursor(red_ibeam_cursor());
    _blink = new QTimer(this);
    _blink->setInterval(blink_interval(QApplication::cursorFlashTime()));
    connect(_blink, &QTimer::timeout, this, &NVLineEdit::_toggle_caret);
    connect(this, &QLineEdit::cursorPositionChanged, this, &NVLineEdit::_caret_reset);
    // A selection change may leave the cursor where it is, so it triggers a repaint here rather
    // than a caret reset.
    connect(this, &QLineEdit::selectionChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QLineEdit::textChanged, this, &NVLineEdit::_caret_reset);
}

int NVLineEdit::blink_interval(int flash_time) {
    // Example: 1060 gives 530; 0 or 1 gives 0, which becomes 500; 300 gives 150, raised to 200; a
    // negative time floors below 0 and also ends at 200.
    auto half = static_cast<int>(text::floor_div(std::int64_t{flash_time}, std::int64_t{2}));
    if (half == 0) half = 500;
    return std::max(half, 200);
}

QRect NVLineEdit::caret_rect() const {
    const QRect r = cursorRect();
    // The bar is centred on the cursor rectangle, inset 2 px top and bottom, and at least 8 px
    // tall: left 10, width 10, height 20 gives x 15 and a height of 16.
    return QRect(r.left() + r.width() / 2, r.top() + 2, 2, std::max(r.height() - 4, 8));
}

void NVLineEdit::_toggle_caret() {
    _caret_on = !_caret_on;
    update();
}

void NVLineEdit::_caret_reset() {
    _caret_on = true;
    update();
}

void NVLineEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (_variant == LineEditVariant::PlainMenuIBeamOnMouse) setCursor(red_ibeam_cursor());
}

void NVLineEdit::mouseMoveEvent(QMouseEvent* event) {
    QLineEdit::mouseMoveEvent(event);
    if (_variant == LineEditVariant::PlainMenuIBeamOnMouse) setCursor(red_ibeam_cursor());
}

void NVLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    _caret_on = true;
    _blink->start();
    update();
}

void NVLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    _blink->stop();
    _caret_on = false;
    update();
}

void NVLineEdit::enterEvent(QEnterEvent* event) {
    setCursor(red_ibeam_cursor());
    QLineEdit::enterEvent(event);
}

void NVLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (_variant != LineEditVariant::Kit) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // In the Kit variant the standard menu shows the red arrow cursor, and it is deleted later,
    // once exec has returned.
    QMenu* menu = createStandardContextMenu();
    menu->setCursor(red_arrow_cursor());
    menu->exec(event->globalPos());
    menu->deleteLater();
}

void NVLineEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter p(this);
    // This must follow the base paint, because that is where Qt's inverted caret lands.
    erase_native_caret(p, cursorRect());
    if (hasFocus() && isEnabled() && !isReadOnly() && _caret_on) p.fillRect(caret_rect(), QColor(C_RED));
    p.end();
}

}  // namespace kit
