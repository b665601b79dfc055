/*
 * Builds Qt style-sheet text from the colour constants. The public helpers lay out SheetRule data
 * on one line or as a block, and the private rule() writes one-line rules from an initializer
 * list. Every fragment ends in a newline, so fragments join by plain concatenation. kit_stylesheet
 * puts the pieces and the ChromeRules together into one application sheet, where the later of two
 * rules of equal specificity wins.
 */
#include "style_sheet.h"

#include "colours.h"

#include <QStringList>

namespace kit {

QString sheet_line(const QString& selector, const QStringList& decls) {
    return selector + QStringLiteral(" { ") + decls.join(QStringLiteral("; ")) + QStringLiteral("; }\n");
}

QString sheet_block(const QString& selector, const QList<QStringList>& lines) {
    QString out = selector + QStringLiteral(" {\n");
    // Each inner list becomes one indented line with its items joined by "; " and a final ";":
    // {{"a: 1", "b: 2"}, {"c: 3"}} gives "    a: 1; b: 2;" and then "    c: 3;".
    for (const QStringList& l : lines) out += QStringLiteral("    ") + l.join(QStringLiteral("; ")) + QStringLiteral(";\n");
    return out + QStringLiteral("}\n");
}

QString sheet_line(const SheetRule& rule) { return sheet_line(rule.selector, rule.decls); }

namespace {

// One rule: selector and its declarations, each "property: value".
QString rule(const QString& selector, std::initializer_list<QString> declarations) {
    QString out = selector + QStringLiteral(" {");
    // Each declaration carries its own semicolon, so rule("QMenu", {"padding: 3px"}) yields "QMenu
    // { padding: 3px; }\n", and an empty list yields "QMenu { }\n".
    for (const QString& d : declarations) out += QLatin1Char(' ') + d + QLatin1Char(';');
    out += QStringLiteral(" }\n");
    return out;
}

// Wraps a Latin-1 colour constant so it can be joined to string literals with +.
QString c(const char* colour) { return QLatin1String(colour); }

}  // namespace

// Aggregate initialisation fills ChromeRules by position, so these nine entries must stay in the
// order of its fields.
ChromeRules chrome_rules() {
    const QString bg = c(C_BG), red = c(C_RED);
    return {
        {"QLabel", {"background: transparent", "color: " + red}},
        {"QLabel:disabled", {"color: " + c(C_RED_DIM)}},
        {"QToolTip", {"color: " + red, "background-color: " + bg, "border: 1px solid " + red, "padding: 3px 6px",
                      "font-size: 11px"}},
        {"QFrame#rim", {"background: " + red}},
        {"QFrame#inner, QFrame#titlebar", {"background: " + bg}},
        {"QPushButton#titlebtn", {"background: " + bg, "color: " + red, "border: none", "border-radius: 0px",
                                  "font-weight: bold", "font-size: 14px", "min-width: 30px", "padding: 0px"}},
        {"QPushButton#titlebtn:hover", {"background: #330000", "color: " + c(C_RED_HOT)}},
        {"QLabel#titletext", {"color: " + red, "font-weight: bold", "font-size: 13px", "background: transparent"}},
        {"QLabel#verbadge", {"background: " + bg, "color: " + red, "font-weight: bold", "border: 1px solid " + red,
                             "padding: 1px 8px", "border-radius: 2px"}},
    };
}

QString menu_rules() {
    return rule("QMenu", {"background: " + c(C_BG), "color: " + c(C_RED), "border: 1px solid " + c(C_RED),
                          "padding: 3px"}) +
           rule("QMenu::item", {"padding: 4px 18px", "background: transparent"}) +
           rule("QMenu::item:selected", {"background: " + c(C_SEL), "color: " + c(C_RED_HOT)}) +
           rule("QMenu::item:disabled", {"color: " + c(C_RED_DIM)}) +
           rule("QMenu::separator", {"height: 1px", "background: " + c(C_RED_DIM), "margin: 3px 6px"});
}

// The orientation decides which dimension is the thickness and which is the length. For
// Qt::Vertical the width is SCROLL_BAR_PX (10 px) and the handle's min-height is 24 px; horizontal
// swaps the two. The step buttons get zero length, so the handle runs along the whole track.
QString scroll_bar_rules(Qt::Orientation orientation) {
    const bool v = orientation == Qt::Vertical;
    const QString o = QLatin1String(v ? "vertical" : "horizontal");
    const QString thickness = QLatin1String(v ? "width" : "height");
    const QString length = QLatin1String(v ? "height" : "width");
    return rule("QScrollBar:" + o, {"background: " + c(C_BG), thickness + QStringLiteral(": %1px").arg(SCROLL_BAR_PX),
                                    "margin: 0", "border: none"}) +
           rule("QScrollBar::handle:" + o,
                {"background: " + c(C_RED_DIM), "border-radius: 4px", "min-" + length + ": 24px"}) +
           rule("QScrollBar::handle:" + o + ":hover", {"background: " + c(C_RED)}) +
           rule("QScrollBar::add-line:" + o + ", QScrollBar::sub-line:" + o,
                {length + ": 0", "background: none", "border: none"}) +
           rule("QScrollBar::add-page:" + o + ", QScrollBar::sub-page:" + o, {"background: " + c(C_BG)});
}

QString focus_frame_rules(int plain_v, int plain_h, int accent_v, int accent_h) {
    // Each object name needs its own rule to outweigh its resting one, and a button held down keeps
    // its pressed look wherever these rules stand in a sheet.
    const QString frame = "border: 2px solid " + c(C_RED_HOT);
    // The focus border is 2 px where the resting border is 1 px, so each padding drops by one to
    // keep the box the same size: a plain 5 by 14 becomes "padding: 4px 13px".
    auto padding = [](int v, int h) { return QStringLiteral("padding: %1px %2px").arg(v - 1).arg(h - 1); };
    return rule("QPushButton:focus:!pressed", {frame, padding(plain_v, plain_h)}) +
           rule("QPushButton#accent", {"margin: 1px"}) +
           rule("QPushButton#accent:focus:!pressed", {"margin: 0px", frame, padding(accent_v + 1, accent_h + 1)}) +
           rule("QPushButton#titlebtn:focus:!pressed", {"border: 1px solid " + c(C_RED_HOT)});
}

// With v = 3 and h = 6, as kit_stylesheet passes for both fields, the focused padding is 2px 5px
// inside a 2 px border. That matches the resting 3px 6px inside a 1 px border.
QString field_focus_rule(const QString& selector, int v, int h) {
    return rule(selector + ":focus",
                {"border: 2px solid " + c(C_RED_HOT), QStringLiteral("padding: %1px %2px").arg(v - 1).arg(h - 1)});
}

QString combo_arrow_rule() {
    // The side borders are drawn in the ground colour, not transparent: Qt mitres the corners of a
    // border only between opaque edges, so transparent sides would leave a red bar, not a triangle.
    return rule("QComboBox::down-arrow",
                {"width: 0", "height: 0", "margin-right: 4px", "border-left: 4px solid " + c(C_BG),
                 "border-right: 4px solid " + c(C_BG), "border-top: 6px solid " + c(C_RED)});
}

// The order matters where selectors tie. The QWidget base comes first so that every later rule
// overrides it, and each :hover, :pressed, :focus or :disabled rule follows its resting rule.
QString kit_stylesheet() {
    const ChromeRules k = chrome_rules();
    QString s;
    s += rule("QWidget", {"background-color: " + c(C_BG), "color: " + c(C_RED),
                          "font-family: \"Segoe UI\", Arial, sans-serif", "font-size: 10pt"});
    // The chrome comes from chrome_rules(), so this sheet shares its declarations with the sheets
    // of other programs.
    s += sheet_line(k.label) + sheet_line(k.label_disabled);
    s += sheet_line(k.tooltip) + sheet_line(k.rim) + sheet_line(k.inner);
    s += rule("QLineEdit", {"color: " + c(C_RED), "border: 1px solid " + c(C_RED), "border-radius: 2px",
                            "padding: 3px 6px", "selection-background-color: " + c(C_SEL),
                            "selection-color: " + c(C_RED)});
    // Passes the same 3 by 6 padding as the resting rule above, so the focused field keeps its
    // size.
    s += field_focus_rule("QLineEdit", 3, 6);
    s += rule("QLineEdit:disabled", {"color: " + c(C_RED_DIM), "border: 1px solid " + c(C_RED_DIM)});
    s += rule("QComboBox", {"color: " + c(C_RED), "background: " + c(C_BG), "border: 1px solid " + c(C_RED),
                            "border-radius: 2px", "padding: 3px 6px",
                            "selection-background-color: " + c(C_SEL), "selection-color: " + c(C_RED)});
    s += field_focus_rule("QComboBox", 3, 6);
    s += rule("QComboBox::drop-down", {"width: 18px", "border-left: 1px solid " + c(C_RED)});
    s += combo_arrow_rule();
    // Styles the drop-down list of every combo box. The entry the pointer is over and the current
    // entry take the hot red on the selection colour.
    s += rule("QComboBox QAbstractItemView",
              {"background: " + c(C_BG), "color: " + c(C_RED), "border: 1px solid " + c(C_RED), "outline: none",
               "selection-background-color: " + c(C_SEL), "selection-color: " + c(C_RED_HOT)});
    s += menu_rules();
    s += rule("QPushButton", {"background: " + c(C_BG), "color: " + c(C_RED), "border: 1px solid " + c(C_RED),
                              "border-radius: 2px", "padding: 5px 14px", "font-weight: bold", "min-width: 60px"});
    // Hover and pressed tie in specificity, so the pressed rule below wins while a button is held
    // under the pointer and it shows the resting colours.
    s += rule("QPushButton:hover", {"background: #1a0000", "color: " + c(C_RED_HOT), "border-color: " + c(C_RED_HOT)});
    s += rule("QPushButton:pressed", {"background: " + c(C_BG), "color: " + c(C_RED), "border-color: " + c(C_RED)});
    s += rule("QPushButton#accent",
              {"background: " + c(C_RED_DARK), "color: " + c(C_BG), "border: 1px solid " + c(C_RED),
               "border-radius: 2px", "padding: 6px 18px", "font-weight: bold"});
    s += rule("QPushButton#accent:hover",
              {"background: " + c(C_RED), "color: " + c(C_BG), "border-color: " + c(C_RED_HOT)});
    s += rule("QPushButton#accent:pressed",
              {"background: " + c(C_BG), "color: " + c(C_RED), "border-color: " + c(C_RED)});
    s += sheet_line(k.title_button) + sheet_line(k.title_button_hover) + sheet_line(k.title_text) +
         sheet_line(k.version_badge);
    // These numbers must match the resting paddings above: 5 by 14 for plain buttons and 6 by 18
    // for the accent button. They follow the hover and pressed rules.
    s += focus_frame_rules(5, 14, 6, 18);
    s += rule("QLabel#result", {"color: " + c(C_RED), "font-weight: bold", "background: transparent"});
    return s;
}

}  // namespace kit
