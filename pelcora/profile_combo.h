#pragma once
// The saved-profile drop-down: reads its list again through a callback every time it opens. A name
// longer than the box is cut with an ellipsis inside it; the open list shows it as it is.

#include "widgets/combo_box.h"

#include <functional>

namespace pelcora {

class ProfileCombo : public kit::NoScrollComboBox {
    Q_OBJECT
public:
    explicit ProfileCombo(std::function<void()> refresh_cb, QWidget* parent = nullptr);
    void showPopup() override;

    // The name as the closed box shows it: whole when it fits, else cut at the right with "…".
    QString shown_text() const;

    std::function<void()> _refresh_cb;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelcora
