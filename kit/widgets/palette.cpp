#include "palette.h"

#include "colours.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace kit {

QPalette night_palette() {
    const QColor red(C_RED);
    const QColor black(C_BG);
    const QColor dim(C_RED_DIM);
    const QColor sel(C_SEL);

    QPalette pal;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                      QPalette::ToolTipBase})
        pal.setColor(role, black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                      QPalette::ToolTipText, QPalette::PlaceholderText})
        pal.setColor(role, red);
    pal.setColor(QPalette::Highlight, sel);
    for (auto role : {QPalette::HighlightedText, QPalette::Link, QPalette::LinkVisited})
        pal.setColor(role, red);
    // The Disabled overrides come last so the all-group settings above do not overwrite them.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, dim);
    return pal;
}

namespace {

// A transparent pixmap of `size` logical pixels at the screen's device pixel ratio, so a cursor keeps
// its size beside everything else on a scaled screen.
QPixmap cursor_canvas(QSize size) {
    const qreal ratio = cursor_pixel_ratio();
    QPixmap pm(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    return pm;
}

// The X server takes a cursor's hot spot in the pixmap's device pixels.
QCursor cursor_from(const QPixmap& pm, QPoint hot) {
    const qreal ratio = pm.devicePixelRatio();
    return QCursor(pm, qRound(hot.x() * ratio), qRound(hot.y() * ratio));
}

}  // namespace

qreal cursor_pixel_ratio() {
    qreal ratio = 1.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

QCursor make_red_arrow_cursor() {
    QPixmap pm = cursor_canvas(QSize(22, 28));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPolygon arrow({QPoint(1, 1), QPoint(1, 19), QPoint(5, 15), QPoint(8, 22), QPoint(11, 21),
                          QPoint(8, 14), QPoint(14, 14)});
    p.setPen(QPen(QColor("#000000"), 1.4));
    p.setBrush(QColor(C_RED));
    p.drawPolygon(arrow);
    p.end();
    return cursor_from(pm, QPoint(1, 1));
}

QCursor make_red_ibeam_cursor() {
    QPixmap pm = cursor_canvas(QSize(18, 28));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto strokes = [&p] {
        p.drawLine(QPoint(9, 4), QPoint(9, 23));   // stem
        p.drawLine(QPoint(5, 4), QPoint(13, 4));   // top bar
        p.drawLine(QPoint(5, 23), QPoint(13, 23)); // bottom bar
    };
    p.setPen(QPen(QColor("#000000"), 3));
    strokes();
    p.setPen(QPen(QColor(C_RED), 1.6));
    strokes();
    p.end();
    return cursor_from(pm, QPoint(9, 14));
}

namespace {

// The shared cursors live on the heap and are released by a post routine of the application object,
// so no cursor (and no pixmap) outlives it.
QCursor* ARROW_CURSOR = nullptr;
QCursor* IBEAM_CURSOR = nullptr;
bool release_registered = false;

void release_cursors() {
    delete ARROW_CURSOR;
    ARROW_CURSOR = nullptr;
    delete IBEAM_CURSOR;
    IBEAM_CURSOR = nullptr;
    release_registered = false;
}

const QCursor& shared(QCursor*& holder, QCursor (*make)()) {
    if (!holder) {
        holder = new QCursor(make());
        if (!release_registered) {
            qAddPostRoutine(release_cursors);
            release_registered = true;
        }
    }
    return *holder;
}

}  // namespace

const QCursor& red_arrow_cursor() { return shared(ARROW_CURSOR, make_red_arrow_cursor); }
const QCursor& red_ibeam_cursor() { return shared(IBEAM_CURSOR, make_red_ibeam_cursor); }

NVProxyStyle::NVProxyStyle(const QString& key) : QProxyStyle(key) {}

int NVProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void NVProxyStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // A drop-down list that opens over its box draws its entries as menu entries of the box itself,
    // and the style sheet hands them the box's own colours: its black ground as the highlight, so
    // the current entry and the one under the pointer looked like all the others. They take the
    // selection colours of the list (the sheet's rule for the box's item view) instead.
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    const auto* entry = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && combo && entry && combo->view()) {
        QStyleOptionMenuItem marked(*entry);
        const QPalette& list = combo->view()->palette();
        marked.palette.setBrush(QPalette::Highlight, list.brush(QPalette::Highlight));
        marked.palette.setBrush(QPalette::HighlightedText, list.brush(QPalette::HighlightedText));
        QProxyStyle::drawControl(element, &marked, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void NVProxyStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (!widget) return;
    if (widget->isWindow() && !widget->testAttribute(Qt::WA_SetCursor)) widget->setCursor(red_arrow_cursor());
    if (qobject_cast<QPushButton*>(widget)) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

void NVProxyStyle::unpolish(QWidget* widget) {
    if (widget) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool NVProxyStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QProxyStyle::eventFilter(watched, event);
    auto* button = qobject_cast<QPushButton*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A default or auto-default button (in a dialog) clicks on Return by itself.
    if (!button || !enter || !plain || button->autoDefault() || button->isDefault())
        return QProxyStyle::eventFilter(watched, event);
    if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible()) button->click();
    event->accept();
    return true;
}

}  // namespace kit
