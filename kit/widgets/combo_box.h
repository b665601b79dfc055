#pragma once
// The wheel-safe drop-down selector: the wheel never changes the selection silently, and the open
// list (a separate popup window) shows the red arrow.

#include "program.h"

#include <QComboBox>

namespace kit {

class NoScrollComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NoScrollComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    void _apply_popup_cursor();
    ComboVariant variant() const { return _variant; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    ComboVariant _variant = ComboVariant::Kit;
};

}  // namespace kit
