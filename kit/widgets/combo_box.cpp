#include "combo_box.h"

#include "palette.h"

#include <QAbstractItemView>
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
