#include "combo_box.h"

#include "palette.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QLayout>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// A logical extent from the screen's origin, cut to what lies whole on the screen's pixels. At a
// scale that is not a whole number Qt rounds the screen's size in logical pixels, up as often as
// down, and rounds a window's place and size apart, so the last logical pixel can fall past the
// physical edge.
int whole_on_screen(int logical, qreal dpr) {
    const qreal physical = logical * dpr;
    if (physical == std::floor(physical)) return logical;
    const qreal least_physical = std::ceil((logical - 0.5) * dpr);
    return int(std::floor((least_physical - 1.0) / dpr));
}

// The screen's work area, as far as it lies whole on the screen.
QRect whole_work_area(const QScreen* screen) {
    const QRect avail = screen->availableGeometry();
    const QPoint origin = screen->geometry().topLeft();
    const qreal dpr = screen->devicePixelRatio();
    const int right = origin.x() + whole_on_screen(avail.x() + avail.width() - origin.x(), dpr);
    const int bottom = origin.y() + whole_on_screen(avail.y() + avail.height() - origin.y(), dpr);
    return QRect(avail.topLeft(), QPoint(right - 1, bottom - 1));
}

}  // namespace

NoScrollComboBox::NoScrollComboBox(QWidget* parent) : QComboBox(parent) {
    _variant = program().combo;
    if (_variant == ComboVariant::Kit) setCursor(red_arrow_cursor());
    setFocusPolicy(Qt::StrongFocus);
}

void NoScrollComboBox::wheelEvent(QWheelEvent* event) {
    if (_variant == ComboVariant::FocusGatedNoCursor && hasFocus()) {
        QComboBox::wheelEvent(event);
        return;
    }
    event->ignore();
}

void NoScrollComboBox::showPopup() {
    // The open list's margins above and below its entries come from the box's padding, which the
    // focus frame narrows by a pixel. Qt reads them into the list when it makes it and reads them
    // again when it sizes it at each opening, so a list made before its box had the focus (at
    // start, as every list is) opened two pixels short of its entries: the last whole one, or the
    // first, hid behind a scroll arrow. The list reads them again here for the box as it is now.
    if (QWidget* list_window = view()->parentWidget()) {
        QEvent restyle(QEvent::StyleChange);
        QCoreApplication::sendEvent(list_window, &restyle);
        // The list is fitted to the screen as it shows, before the window system has it.
        if (!_watching_list) {
            _watching_list = true;
            list_window->installEventFilter(this);
        }
    }
    QComboBox::showPopup();
    _refits_left = 8;
    // Again once the list has laid out its entries and arrows.
    _fit_popup();
    _apply_popup_cursor();
}

void NoScrollComboBox::_fit_popup() {
    QAbstractItemView* list = view();
    QWidget* popup = list ? list->window() : nullptr;
    if (!popup || popup == window() || !popup->isVisible() || !popup->screen() || count() == 0) return;
    // Within the screen with the frame the window system gives it, where it gives one.
    const QMargins frame = popup->windowHandle() ? popup->windowHandle()->frameMargins() : QMargins();
    const QRect area = whole_work_area(popup->screen()) - frame;
    QRect g = popup->geometry();
    // The edge of the list that stays where it is when it gets shorter: the bottom of a list that
    // opens above its box, the top of any other.
    const bool above_box = g.center().y() < mapToGlobal(QPoint(0, height() / 2)).y();

    // Never wider than the window the box stands in (a long entry is elided), nor than the screen;
    // never taller than the screen.
    const int natural_width = g.width();
    g.setWidth(std::min({g.width(), std::max(window()->width(), width()), area.width()}));
    // A list cut to its window's width opens over the window: Qt placed it for its whole width,
    // which may have pushed it to the screen's left edge, beside the window.
    if (g.width() < natural_width) {
        const QRect over = window()->frameGeometry();
        const int rightmost = std::max(over.left(), over.right() + 1 - g.width());
        g.moveLeft(std::clamp(mapToGlobal(QPoint(0, 0)).x(), over.left(), rightmost));
    }
    g.moveLeft(std::clamp(g.left(), area.left(), area.right() + 1 - g.width()));
    auto place = [&](int h) {
        const int bottom = g.bottom();
        g.setHeight(h);
        if (above_box) g.moveBottom(bottom);
        g.moveTop(std::clamp(g.top(), area.top(), area.bottom() + 1 - g.height()));
        if (g != popup->geometry()) popup->setGeometry(g);
        if (QLayout* rows = popup->layout()) rows->activate();
    };
    place(std::min(g.height(), area.height()));

    // A list that scrolls ends at the bottom of its last whole entry. Its scroll arrows come and go
    // as it scrolls and take their room from the entries, so it is fitted again when they do.
    const int row = list->sizeHintForRow(0);
    const int port = list->viewport()->height();
    if (row > 0 && port < count() * row && port % row != 0 && port > row) place(g.height() - port % row);
    if (!_watching_arrows) {
        _watching_arrows = true;
        for (QWidget* arrow : popup->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (arrow != list) arrow->installEventFilter(this);
    }
}

bool NoScrollComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == view()->parentWidget()) {
        _fit_popup();
        return QComboBox::eventFilter(watched, event);
    }
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && _refits_left > 0) {
        --_refits_left;
        QMetaObject::invokeMethod(this, &NoScrollComboBox::_fit_popup, Qt::QueuedConnection);
    }
    return QComboBox::eventFilter(watched, event);
}

void NoScrollComboBox::_apply_popup_cursor() {
    const QCursor& arrow = red_arrow_cursor();
    QAbstractItemView* list = view();
    if (!list) return;
    list->setCursor(arrow);
    if (QWidget* port = list->viewport()) port->setCursor(arrow);
    QWidget* popup = list->window();
    if (popup && popup != window()) popup->setCursor(arrow);
    if (QScrollBar* bar = list->verticalScrollBar()) bar->setCursor(arrow);
}

}  // namespace kit
