/*
 * Builds istrane's whole Qt style sheet as one string. It covers the base widget, labels, the
 * display frame, the entry, buttons, the memory list, scroll bars and the entry's menu. Its own
 * rules are mixed with the kit's shared chrome rules, and colours come from the C_ constants. Each
 * rule is written either on one line by kit::sheet_line or as a multi-line block by block_rule,
 * with blank lines between groups. The result is computed once into STYLESHEET.
 */
#include "constants.h"

#include "widgets/style_sheet.h"

#include <QStringList>

namespace istrane {

namespace {

// One rule as a block with its declarations on two lines, the first holding `first` of them.
QString block_rule(const QString& selector, const QStringList& decls, int first) {
    // Splits the declarations at index `first`. For the QWidget rule below, with four declarations
    // and first = 2, background and colour go on one line and font family and size on the next.
    return kit::sheet_block(selector, {decls.mid(0, first), decls.mid(first)});
}
// Same layout for a kit::SheetRule, as the chrome rules from kit::chrome_rules() come.
QString block_rule(const kit::SheetRule& rule, int first) { return block_rule(rule.selector, rule.decls, first); }

}  // namespace

QString compose_stylesheet() {
    const QString bg = QString::fromLatin1(C_BG);
    const QString red = QString::fromLatin1(C_RED);
    const QString hot = QString::fromLatin1(C_RED_HOT);
    const QString dim = QString::fromLatin1(C_RED_DIM);
    const QString sel = QString::fromLatin1(C_SEL);
    const QString dark = QString::fromLatin1(C_RED_DARK);
    const QString fade = QString::fromLatin1(C_FADE);
    const QString consolas = QStringLiteral("font-family: \"Consolas\", monospace");
    const kit::ChromeRules chrome = kit::chrome_rules();

    QString s = QStringLiteral("\n");
    // Base colours and font inherited by every widget; the narrower selectors further down
    // override only what they name.
    s += block_rule("QWidget", {"background-color: " + bg, "color: " + red,
                                "font-family: \"Segoe UI\", Arial, sans-serif", "font-size: 10pt"}, 2);
    s += kit::sheet_line(chrome.label) + kit::sheet_line(chrome.label_disabled);
    s += kit::sheet_line("QLabel#status", {"color: " + dim, "background: transparent", "font-size: 9pt"});
    s += kit::sheet_line("QLabel#memtitle", {"color: " + red, "font-weight: bold", "font-size: 13pt",
                                       "background: transparent"});
    s += "\n";
    s += block_rule(chrome.tooltip, 2);
    s += "\n";
    s += kit::sheet_line(chrome.rim) + kit::sheet_line(chrome.inner);
    s += kit::sheet_line("QFrame#display", {"background: " + bg, "border: 1px solid " + red, "border-radius: 3px"});
    s += "\n";
    // The entry draws no border of its own. Selected text keeps the red foreground on the
    // selection colour, with four declarations on the first line.
    s += block_rule("QLineEdit#entry", {"color: " + red, "background: " + bg, "border: none",
                                        "selection-background-color: " + sel, "selection-color: " + red}, 4);
    s += "\n";
    s += block_rule("QPushButton", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                    "border-radius: 2px", "padding: 4px 8px", "font-weight: bold"}, 3);
    // Hover and pressed change only colours and border colour, so padding, radius and weight carry
    // over from the plain QPushButton rule above.
    s += kit::sheet_line("QPushButton:hover", {"background: " + fade, "color: " + hot, "border-color: " + hot});
    s += kit::sheet_line("QPushButton:pressed", {"background: " + dark, "color: " + bg, "border-color: " + red});
    s += "\n";
    // Keypad and toggle buttons, picked by object name, add the monospace font and their own size
    // on top of the general button look.
    s += kit::sheet_line("QPushButton#key", {consolas, "font-size: 14pt", "min-height: 42px"});
    s += kit::sheet_line("QPushButton#toggle", {consolas, "font-size: 10pt", "padding: 5px 10px"});
    s += "\n";
    s += block_rule(chrome.title_button, 4) + kit::sheet_line(chrome.title_button_hover);
    s += "\n";
    s += kit::sheet_line(chrome.title_text) + block_rule(chrome.version_badge, 3);
    s += "\n";
    // One pixel of padding inside the border at rest, taken by the focus frame's second pixel: the
    // lines keep their width and wrap the same with the focus in the list or not.
    s += block_rule("QListWidget#memlist", {"background: " + bg, "color: " + red, "border: 1px solid " + red,
                                            "border-radius: 3px", "padding: 1px", consolas, "font-size: 10pt",
                                            "outline: none"}, 5);
    s += kit::field_focus_rule("QListWidget#memlist", 1, 1);
    // List entries get inner padding apart from the one pixel on the list itself.
    s += kit::sheet_line("QListWidget#memlist::item", {"padding: 2px 4px"});
    s += kit::sheet_line("QListWidget#memlist::item:selected", {"background: " + sel, "color: " + hot});
    s += "\n";
    s += kit::scroll_bar_rules(Qt::Vertical);
    // A sideways scroll bar, should one ever show, takes the same look.
    s += kit::scroll_bar_rules(Qt::Horizontal);
    // The entry's context menu.
    s += "\n";
    // Menu rules come last, after the scroll bars.
    s += kit::menu_rules();
    return s;
}

// Evaluated during static initialization of this translation unit; compose_stylesheet() rebuilds
// the same text on each call.
const QString STYLESHEET = compose_stylesheet();

}  // namespace istrane
