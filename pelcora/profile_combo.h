#pragma once
// The saved-profile drop-down: reads its list again through a callback every time it opens.

#include "widgets/combo_box.h"

#include <functional>

namespace pelcora {

class ProfileCombo : public kit::NoScrollComboBox {
    Q_OBJECT
public:
    explicit ProfileCombo(std::function<void()> refresh_cb, QWidget* parent = nullptr);
    void showPopup() override;

    std::function<void()> _refresh_cb;
};

}  // namespace pelcora
