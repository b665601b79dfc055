#pragma once
// The settings dialog (coordinates, automatic location, IP fallback, refresh period, units, always
// on top, start with the session), the about dialog and the wheel-safe spin box of the first.

#include "conditions/settings_values.h"

#include <QDialog>
#include <QSpinBox>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QLabel;

namespace kit {
class BodyScrollArea;
class NVLineEdit;
}

namespace vondrel {

// A spin box with the kit's red-caret editor that ignores the wheel unless it has focus.
class NoScrollSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit NoScrollSpinBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(QWidget* parent, const Settings& cfg);

    // The eight edited settings, in their order.
    Settings get_values() const;

    // Save: only with coordinates that are numbers within their range (or empty, while Auto-detect
    // is ticked); otherwise the dialog stays open and says which field is wrong.
    void accept() override;

protected:
    // As it opens (where Qt puts it, over its parent window): as tall as its fields need, or as the
    // available area of the screen has room for, and then the fields scroll between the title bar
    // and the buttons.
    void showEvent(QShowEvent* event) override;
    // Whenever its size changes (a message under the fields), it stays whole on the screen.
    void resizeEvent(QResizeEvent* event) override;
    // Tab brings the whole field it goes to into view, also from the buttons back to the first
    // field (Qt's own step among the fields shows only a text field's caret).
    bool focusNextPrevChild(bool next) override;

private:
    // A field's text to store, or none when it is no coordinate.
    std::optional<QString> _typed(const kit::NVLineEdit* field) const;
    const Settings& cfg;
    kit::NVLineEdit* lat = nullptr;
    kit::NVLineEdit* lon = nullptr;
    QCheckBox* auto_loc = nullptr;
    QCheckBox* ip_fallback = nullptr;
    NoScrollSpinBox* refresh = nullptr;
    QCheckBox* always_on_top = nullptr;
    QCheckBox* autostart = nullptr;
    QCheckBox* units_metric = nullptr;
    QCheckBox* units_imperial = nullptr;
    QButtonGroup* _units_group = nullptr;
    QLabel* _error = nullptr;
    QFormLayout* _form = nullptr;
    kit::BodyScrollArea* _fields = nullptr;
    // Says what is wrong under the coordinates ("" hides the line).
    void _show_error(const QString& text);
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace vondrel
