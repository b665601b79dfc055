/*
 * Builds the program description kit widget tests run under, with the line-edit and combo variants
 * chosen per test, and a ShellWindow subclass whose body stacks a label with a tooltip, an entry,
 * a long combo, an accent-named button and a fixed-size block. The window keeps each of these, and
 * the chrome parts, as public fields for tests to reach.
 */
#pragma once
// The program description the kit widget tests run under, and a small kit window to show.

#include "version.h"
#include "widgets/combo_box.h"
#include "widgets/line_edit.h"
#include "widgets/main_window_shell.h"
#include "widgets/program.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kittest {

// Both variants default to Kit, so a test passes others only to run the same widgets under them.
inline kit::ProgramInfo test_program(kit::LineEditVariant edit = kit::LineEditVariant::Kit,
                                     kit::ComboVariant combo = kit::ComboVariant::Kit) {
    kit::ProgramInfo info;
    info.tool_name = QStringLiteral("kittest");
    info.version = QString::fromLatin1(kit::SUITE_VERSION);
    info.title_text = QStringLiteral("Quorvel \u2014 Kit Test");
    info.icon_file = QStringLiteral("brenholt.ico");
    info.line_edit = edit;
    info.combo = combo;
    return info;
}

// A kit window whose body holds one of each kit control and a fixed-width block, so its minimum
// size hint is known.
class KitWindow : public kit::ShellWindow {
public:
    explicit KitWindow(int body_width = 400, int body_height = 20) {
        kit::Chrome chrome = _build_chrome();
        // Zero margins let the block's fixed size, 400 by 20 by default, count in full toward the
        // body's minimum size.
        auto* layout = new QVBoxLayout(chrome.body);
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(QStringLiteral("Camera Sensor:"));
        label->setToolTip(QStringLiteral("A tooltip"));
        edit = new kit::NVLineEdit(QStringLiteral("24"));
        combo = new kit::NoScrollComboBox;
        // Thirty items, "Entry 0" through "Entry 29".
        for (int i = 0; i < 30; ++i) combo->addItem(QStringLiteral("Entry %1").arg(i));
        button = new QPushButton(QStringLiteral("Calculate"));
        button->setObjectName(QStringLiteral("accent"));
        block = new QWidget;
        block->setFixedSize(body_width, body_height);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit),
                           static_cast<QWidget*>(combo), static_cast<QWidget*>(button), block})
            layout->addWidget(w);
        // Only the rim becomes the central widget; the title bar and separator are kept so tests
        // can reach them directly.
        title_bar = chrome.title_bar;
        rim = chrome.rim;
        separator = chrome.separator;
        setCentralWidget(chrome.rim);
    }
    kit::TitleBar* title_bar = nullptr;
    QFrame* rim = nullptr;
    QFrame* separator = nullptr;
    QLabel* label = nullptr;
    kit::NVLineEdit* edit = nullptr;
    kit::NoScrollComboBox* combo = nullptr;
    QPushButton* button = nullptr;
    QWidget* block = nullptr;
};

}  // namespace kittest
