#pragma once
// brenholt's window: a sensor size and a focal length in, the longest untracked exposure out,
// recomputed on every edit.

#include "widgets/combo_box.h"
#include "widgets/line_edit.h"
#include "widgets/main_window_shell.h"

#include <QLabel>
#include <QPushButton>

namespace brenholt {

class MainWindow : public kit::ShellWindow {
    Q_OBJECT
public:
    MainWindow();

public slots:
    // Reads both inputs and shows the result or the input error.
    void calculate();

private:
    void _build_ui();
    void _set_result(const QString& text, bool error = false);

    kit::NoScrollComboBox* sensor_combo = nullptr;
    kit::NVLineEdit* focal_edit = nullptr;
    QPushButton* btn_calc = nullptr;
    QLabel* result_label = nullptr;
};

}  // namespace brenholt
