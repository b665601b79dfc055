#include "combo_box.h"

#include "palette.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace kit {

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
    }
    QComboBox::showPopup();
    _apply_popup_cursor();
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
