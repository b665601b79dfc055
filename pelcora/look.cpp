/*
 * Builds the application's Qt style sheet as one string from the colour constants and from rules
 * shared through the kit widgets library. Widget rules come from three helpers: a local helper for
 * rules with one declaration per line, kit::sheet_line for single-line rules, and kit helpers for
 * the window chrome, focus frames, scroll bars and menus. A state rule is appended right after the
 * base rule it refines. STYLESHEET holds the result, composed once.
 */
#include "look.h"

#include "widgets/style_sheet.h"

#include <QStringList>

namespace pelcora {

namespace {

// A rule with each declaration on a line of its own.
QString block(const QString& selector, const QStringList& decls) {
    // Wraps each declaration in a one-element list so kit::sheet_block gives it a line of its own;
    // {"a", "b"} becomes {{"a"}, {"b"}}.
    QList<QStringList> lines;
    for (const QString& d : decls) lines.append(QStringList{d});
    return kit::sheet_block(selector, lines);
}

}  // namespace

QString compose_stylesheet() {
    // Copies the colours into QString so that a string literal plus a colour builds a QString,
    // which two const char* could not.
    const QString bg = C_BG, red = C_RED, hot = C_RED_HOT, dim = C_RED_DIM, sel = C_SEL, dark = C_RED_DARK;
    const kit::ChromeRules chrome = kit::chrome_rules();
    QString s = "\n";
    s += block("QWidget", {"background-color: " + bg, "color: " + red,
                           "font-family: \"Segoe UI\", Arial, sans-serif", "font-size: 12px"});
    s += kit::sheet_line(chrome.label) + kit::sheet_line(chrome.label_disabled);
    s += "\n" + block(chrome.tooltip.selector, chrome.tooltip.decls);
    s += "\n" + kit::sheet_line(chrome.rim);
    // The inner frame and the title bar, each under a rule of its own.
    s += kit::sheet_line("QFrame#inner", chrome.inner.decls) + kit::sheet_line("QFrame#titlebar", chrome.inner.decls);
    s += "\n" + block("QFrame#group", {"background: " + bg, "border: 1px solid " + red, "border-radius: 3px"});
    s += block("QLabel#groupTitle", {"color: " + red, "font-weight: bold", "background: " + bg});
    s += "\n" + block("QLineEdit", {"color: " + red, "border: 1px solid " + red, "border-radius: 2px",
                                    "padding: 3px 6px", "selection-background-color: " + sel,
                                    "selection-color: " + red});
    // The 3 and 6 repeat the vertical and horizontal padding of the rule above, as the text
    // field's 1 and 1 repeat its 1px padding; change them together.
    s += kit::field_focus_rule("QLineEdit", 3, 6);
    s += kit::sheet_line("QLineEdit:disabled", {"color: " + dim, "border: 1px solid " + dim});
    s += "\n" + block("QComboBox", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                    "border-radius: 2px", "padding: 3px 6px"});
    s += kit::field_focus_rule("QComboBox", 3, 6);
    s += kit::sheet_line("QComboBox:disabled", {"color: " + dim, "border: 1px solid " + dim});
    s += kit::sheet_line("QComboBox::drop-down", {"border: none", "width: 18px"});
    s += kit::combo_arrow_rule();
    s += block("QComboBox QAbstractItemView", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                               "selection-background-color: " + sel, "selection-color: " + red,
                                               "outline: none"});
    s += "\n" + block("QPushButton", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                      "border-radius: 2px", "padding: 5px 14px", "font-weight: bold",
                                      "min-width: 56px"});
    // Hover, pressed and disabled follow the plain QPushButton rule and override only the
    // declarations they name.
    s += kit::sheet_line("QPushButton:hover", {"background: #1a0000", "color: " + hot, "border-color: " + hot});
    s += kit::sheet_line("QPushButton:pressed", {"background: #220000"});
    s += kit::sheet_line("QPushButton:disabled", {"color: " + dim, "border-color: " + dim});
    // An object-name selector outranks a pseudo-state on the class alone, so the plain button's
    // hover and pressed rules do not reach this button; it carries its own below.
    s += "\n" + block("QPushButton#accent", {"background: " + dark, "color: #000000", "border: 1px solid " + red,
                                             "font-weight: bold", "padding: 6px 20px"});
    s += kit::sheet_line("QPushButton#accent:hover", {"background: #b52222", "border-color: " + hot});
    // Pressed, the accent button turns to the ordinary black face with red text.
    s += kit::sheet_line("QPushButton#accent:pressed", {"background: " + bg, "color: " + red, "border-color: " + red});
    s += "\n" + block(chrome.title_button.selector, chrome.title_button.decls);
    s += kit::sheet_line(chrome.title_button_hover);
    s += "\n" + block("QTextEdit", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                    "border-radius: 2px", "font-family: Consolas, \"Courier New\", monospace",
                                    "font-size: 11px", "selection-background-color: " + sel,
                                    "selection-color: " + red, "padding: 1px"});
    // The focus frame's second pixel takes the pixel of padding: the text stays where it is.
    s += kit::field_focus_rule("QTextEdit", 1, 1);
    s += "\n" + block("QLabel#status", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                        "border-radius: 2px", "padding: 5px 8px"});
    s += block("QLabel#value", {"color: " + red, "font-family: Consolas, \"Courier New\", monospace",
                                "font-weight: bold", "background: transparent"});
    s += kit::sheet_line(chrome.title_text);
    const QStringList& badge = chrome.version_badge.decls;
    // Splits the badge's declarations into three lines: the first three, the fourth alone, then
    // the rest. Six declarations give lines of 3, 1 and 2. With fewer, the later lists come out
    // shorter or empty.
    s += kit::sheet_block(chrome.version_badge.selector, {badge.mid(0, 3), badge.mid(3, 1), badge.mid(4)});
    s += "\n/* Scrollbars -- black track, dim-red handle, no white anywhere (incl. popups) */\n";
    // The same rules are produced for each orientation.
    s += kit::scroll_bar_rules(Qt::Vertical) + kit::scroll_bar_rules(Qt::Horizontal);
    // Context menus of the text fields, and the frame of the focused button.
    s += "\n" + kit::menu_rules() + kit::focus_frame_rules(5, 14, 6, 20);
    return s;
}

// Composed once when the program's globals are initialised; readers take this string, and later
// calls to compose_stylesheet build a fresh copy.
const QString STYLESHEET = compose_stylesheet();

}  // namespace pelcora
