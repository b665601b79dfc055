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
    // Keeps the open list within the screen and no wider than the box's window, showing whole
    // entries only.
    void _fit_popup();
    ComboVariant variant() const { return _variant; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ComboVariant _variant = ComboVariant::Kit;
    bool _watching_list = false;
    bool _watching_arrows = false;
    int _refits_left = 0;  // refits at the open list's arrows coming and going, so none can loop
};

}  // namespace kit
