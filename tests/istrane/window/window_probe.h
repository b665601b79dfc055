#pragma once
// How the window tests reach the calculator: its controls by their object names, as the style
// sheet does; the two modes and the crossfade's animations, which show nowhere else, as the window
// holds them.

#include "main_window.h"

#include "widgets/line_edit.h"

#include <QLabel>
#include <QListWidget>
#include <QPropertyAnimation>

namespace istrane {

struct WindowProbe {
    static kit::NVLineEdit* entry(const MainWindow& w) { return w.findChild<kit::NVLineEdit*>(QStringLiteral("entry")); }
    static QLabel* status_line(const MainWindow& w) { return w.findChild<QLabel*>(QStringLiteral("status")); }
    static QListWidget* memory_list(const MainWindow& w) { return w.findChild<QListWidget*>(QStringLiteral("memlist")); }
    static QWidget* scientific_keys(const MainWindow& w) { return w.findChild<QWidget*>(QStringLiteral("scikeys")); }

    static bool deg_mode(const MainWindow& w) { return w.deg_mode; }
    static bool scientific(const MainWindow& w) { return w.scientific; }
    // The first and the second half of the latest crossfade, or none.
    static QPropertyAnimation* first_half(const MainWindow& w) { return w._xf1; }
    static QPropertyAnimation* second_half(const MainWindow& w) { return w._xf2; }
};

}  // namespace istrane
