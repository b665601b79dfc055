#include "profile_combo.h"

namespace pelcora {

ProfileCombo::ProfileCombo(std::function<void()> refresh_cb, QWidget* parent)
    : kit::NoScrollComboBox(parent), _refresh_cb(std::move(refresh_cb)) {}

void ProfileCombo::showPopup() {
    if (_refresh_cb) _refresh_cb();
    kit::NoScrollComboBox::showPopup();
}

}  // namespace pelcora
