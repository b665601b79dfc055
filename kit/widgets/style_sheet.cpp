#include "style_sheet.h"

#include "colours.h"

#include <QStringList>

namespace kit {

namespace {

// One rule: selector and its declarations, each "property: value".
QString rule(const char* selector, std::initializer_list<QString> declarations) {
    QString out = QLatin1String(selector) + QStringLiteral(" {");
    for (const QString& d : declarations) out += QLatin1Char(' ') + d + QLatin1Char(';');
    out += QStringLiteral(" }\n");
    return out;
}

QString c(const char* colour) { return QLatin1String(colour); }

QString label_rules() {
    return rule("QLabel", {"background: transparent", "color: " + c(C_RED)}) +
           rule("QLabel:disabled", {"color: " + c(C_RED_DIM)});
}

QString tooltip_and_frame_rules() {
    return rule("QToolTip", {"color: " + c(C_RED), "background-color: " + c(C_BG),
                             "border: 1px solid " + c(C_RED), "padding: 3px 6px", "font-size: 11px"}) +
           rule("QFrame#rim", {"background: " + c(C_RED)}) +
           rule("QFrame#inner, QFrame#titlebar", {"background: " + c(C_BG)});
}

QString title_rules() {
    return rule("QPushButton#titlebtn",
                {"background: " + c(C_BG), "color: " + c(C_RED), "border: none", "border-radius: 0px",
                 "font-weight: bold", "font-size: 14px", "min-width: 30px", "padding: 0px"}) +
           rule("QPushButton#titlebtn:hover", {"background: #330000", "color: " + c(C_RED_HOT)}) +
           rule("QLabel#titletext", {"color: " + c(C_RED), "font-weight: bold", "font-size: 13px",
                                     "background: transparent"}) +
           rule("QLabel#verbadge",
                {"background: " + c(C_BG), "color: " + c(C_RED), "font-weight: bold",
                 "border: 1px solid " + c(C_RED), "padding: 1px 8px", "border-radius: 2px"});
}

}  // namespace

QString shared_chrome_rules() { return label_rules() + tooltip_and_frame_rules() + title_rules(); }

QString kit_stylesheet() {
    QString s;
    s += rule("QWidget", {"background-color: " + c(C_BG), "color: " + c(C_RED),
                          "font-family: \"Segoe UI\", Arial, sans-serif", "font-size: 10pt"});
    s += label_rules();
    s += tooltip_and_frame_rules();
    s += rule("QLineEdit", {"color: " + c(C_RED), "border: 1px solid " + c(C_RED), "border-radius: 2px",
                            "padding: 3px 6px", "selection-background-color: " + c(C_SEL),
                            "selection-color: " + c(C_RED)});
    s += rule("QLineEdit:focus", {"border: 1px solid " + c(C_RED_HOT)});
    s += rule("QLineEdit:disabled", {"color: " + c(C_RED_DIM), "border: 1px solid " + c(C_RED_DIM)});
    s += rule("QComboBox", {"color: " + c(C_RED), "background: " + c(C_BG), "border: 1px solid " + c(C_RED),
                            "border-radius: 2px", "padding: 3px 6px",
                            "selection-background-color: " + c(C_SEL), "selection-color: " + c(C_RED)});
    s += rule("QComboBox:focus", {"border: 1px solid " + c(C_RED_HOT)});
    s += rule("QComboBox::drop-down", {"width: 18px", "border-left: 1px solid " + c(C_RED)});
    // The side borders are drawn in the ground colour, not transparent: Qt mitres the corners of a
    // border only between opaque edges, so transparent sides would leave a red bar, not a triangle.
    s += rule("QComboBox::down-arrow",
              {"width: 0", "height: 0", "margin-right: 4px", "border-left: 4px solid " + c(C_BG),
               "border-right: 4px solid " + c(C_BG), "border-top: 6px solid " + c(C_RED)});
    s += rule("QComboBox QAbstractItemView",
              {"background: " + c(C_BG), "color: " + c(C_RED), "border: 1px solid " + c(C_RED), "outline: none",
               "selection-background-color: " + c(C_SEL), "selection-color: " + c(C_RED_HOT)});
    s += rule("QMenu", {"background: " + c(C_BG), "color: " + c(C_RED), "border: 1px solid " + c(C_RED),
                        "padding: 3px"});
    s += rule("QMenu::item", {"padding: 4px 18px", "background: transparent"});
    s += rule("QMenu::item:selected", {"background: " + c(C_SEL), "color: " + c(C_RED_HOT)});
    s += rule("QMenu::item:disabled", {"color: " + c(C_RED_DIM)});
    s += rule("QMenu::separator", {"height: 1px", "background: " + c(C_RED_DIM), "margin: 3px 6px"});
    s += rule("QPushButton", {"background: " + c(C_BG), "color: " + c(C_RED), "border: 1px solid " + c(C_RED),
                              "border-radius: 2px", "padding: 5px 14px", "font-weight: bold", "min-width: 60px"});
    s += rule("QPushButton:hover", {"background: #1a0000", "color: " + c(C_RED_HOT), "border-color: " + c(C_RED_HOT)});
    s += rule("QPushButton:pressed", {"background: " + c(C_BG), "color: " + c(C_RED), "border-color: " + c(C_RED)});
    s += rule("QPushButton#accent",
              {"background: " + c(C_RED_DARK), "color: " + c(C_BG), "border: 1px solid " + c(C_RED),
               "border-radius: 2px", "padding: 6px 18px", "font-weight: bold"});
    s += rule("QPushButton#accent:hover",
              {"background: " + c(C_RED), "color: " + c(C_BG), "border-color: " + c(C_RED_HOT)});
    s += rule("QPushButton#accent:pressed",
              {"background: " + c(C_BG), "color: " + c(C_RED), "border-color: " + c(C_RED)});
    s += title_rules();
    s += rule("QLabel#result", {"color: " + c(C_RED), "font-weight: bold", "background: transparent"});
    return s;
}

}  // namespace kit
