#include "profile_combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace pelcora {

ProfileCombo::ProfileCombo(std::function<void()> refresh_cb, QWidget* parent)
    : kit::NoScrollComboBox(parent), _refresh_cb(std::move(refresh_cb)) {}

void ProfileCombo::showPopup() {
    if (_refresh_cb) _refresh_cb();
    kit::NoScrollComboBox::showPopup();
}

QString ProfileCombo::shown_text() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel in from each side of the field.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, field.width() - 2));
}

void ProfileCombo::paintEvent(QPaintEvent*) {
    // As QComboBox paints itself, with the name cut to the box instead of clipped mid-letter.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace pelcora
