#pragma once
// The kit's style-sheet rules, built from the colour constants. Programs compose their own sheet
// from these pieces and rules of their own.

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

namespace kit {

// A rule as data, for each program to lay out in its own sheet's form: the selector and its
// declarations, each "property: value".
struct SheetRule {
    QString selector;
    QStringList decls;
};

// One rule on one line: "sel { a; b; }".
QString sheet_line(const QString& selector, const QStringList& decls);
QString sheet_line(const SheetRule& rule);

// One rule over several lines: the selector line, each group of declarations on a line of its own
// indented by four, then the closing brace on its own line.
QString sheet_block(const QString& selector, const QList<QStringList>& lines);

// The chrome every kit program carries with the same declarations, whatever the form of its sheet.
struct ChromeRules {
    SheetRule label;               // QLabel
    SheetRule label_disabled;      // QLabel:disabled
    SheetRule tooltip;             // QToolTip
    SheetRule rim;                 // QFrame#rim
    SheetRule inner;               // QFrame#inner, QFrame#titlebar
    SheetRule title_button;        // QPushButton#titlebtn
    SheetRule title_button_hover;  // QPushButton#titlebtn:hover
    SheetRule title_text;          // QLabel#titletext
    SheetRule version_badge;       // QLabel#verbadge
};
ChromeRules chrome_rules();

// Menus (above all the text fields' context menus): a red border, the entry under the pointer or
// keyboard on the selection red, unavailable entries dimmed, thin dim separators.
QString menu_rules();

// The thickness of the kit's scroll bars.
inline constexpr int SCROLL_BAR_PX = 10;

// Scroll bars of one orientation: SCROLL_BAR_PX thick, a black track, a dim red handle that turns
// red under the pointer, no step buttons.
QString scroll_bar_rules(Qt::Orientation orientation);

// The push button that has the keyboard focus: a frame in the hot red of a focused text field, one
// pixel wider than the resting border, its padding one pixel less so the button keeps its size.
// Covers plain buttons (resting padding `plain_v` by `plain_h` px), the "accent" button (`accent_v`
// by `accent_h`) and the borderless title-bar buttons. The accent button rests one pixel inside its
// box, so its frame grows outward onto the black ground: the dark red fill leaves no red far enough
// from it to be seen at a glance.
QString focus_frame_rules(int plain_v, int plain_h, int accent_v, int accent_h);

// The focused text field or drop-down list `selector` (QLineEdit, QComboBox): a 2 px hot red frame
// over the 1 px resting border, its padding (resting `v` by `h` px) one pixel less so the field keeps
// its size. The added inner ring turns from black to hot red, which the eye finds at once.
QString field_focus_rule(const QString& selector, int v, int h);

// The drop-down arrow of a combo box: a small red triangle pointing down.
QString combo_arrow_rule();

// brenholt's whole application style sheet (all widgets, popups, chrome, inputs and its own body).
QString kit_stylesheet();

}  // namespace kit
