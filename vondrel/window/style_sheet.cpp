/*
 * Builds the application's one style sheet from a template whose @ placeholders are replaced by
 * the four colour constants in style_sheet.h, giving a fresh string on each call. Rules reach
 * particular widgets through object names those widgets set, such as tbBtn and infoBtn on the
 * title bar's buttons and popupFrame on the tray panel. The order of the replacements matters
 * because some placeholder names are prefixes of others.
 */
#include "style_sheet.h"

namespace vondrel {

QString NIGHT_QSS() {
    // In the tbBtn and infoBtn rules, equal min and max sizes fix the buttons at 34 by 28 and 30
    // by 30, and a 15px radius on a 30px button makes it round. A focused push button's border
    // grows from 2px to 3px while its padding shrinks from 6px 10px to 5px 9px, so the text does
    // not shift.
    QString qss = QStringLiteral(R"(
QDialog, QWidget { color: @RED; font-family: Calibri; }
QFrame#rootFrame, QFrame#popupFrame, QFrame#dialogFrame { background: @BG; border: 1px solid @RED; border-radius: 16px; }
QLabel#title { color: @RED; font-weight: 700; letter-spacing: 1px; }
QPushButton { background: @BG2; color: @RED; border: 2px solid @RED_DARK; border-radius: 12px; padding: 6px 10px; }
QPushButton:hover { background: #120000; border: 2px solid @RED; }
QPushButton#tbBtn { font-weight: 900; font-size: 16px; padding: 0px; min-width: 34px; max-width: 34px; min-height: 28px; max-height: 28px; border-radius: 12px; border: 2px solid @RED; }
QPushButton#infoBtn { font-weight: 900; font-size: 15px; padding: 0px; min-width: 30px; max-width: 30px; min-height: 30px; max-height: 30px; border-radius: 15px; border: 2px solid @RED; }
QLineEdit { background: @BG2; color: @RED; border: 2px solid @RED_DARK; border-radius: 10px; padding: 6px; }
QCheckBox { color: @RED; padding: 0px 2px; border: 2px solid transparent; border-radius: 6px; outline: none; }
QCheckBox::indicator { width: 14px; height: 14px; border-radius: 3px; border: 2px solid @RED; background: @BG; }
QCheckBox::indicator:checked { background: @RED; }
QSpinBox { background: @BG2; color: @RED; border: 2px solid @RED_DARK; border-radius: 10px; padding: 6px; }
QFrame#sep { background: @RED_DARK; border: 0px; }
QLabel#kvKey { color: @RED; font-weight: 800; }
QLabel#kvVal { color: @RED; font-weight: 500; }
QMenu { background: @BG; color: @RED; border: 1px solid @RED; padding: 3px; }
QMenu::item { padding: 4px 18px; background: transparent; }
QMenu::item:selected { background: #551111; color: @RED; }
QMenu::item:disabled { color: @RED_DARK; }
QMenu::separator { height: 1px; background: @RED_DARK; margin: 3px 6px; }
QPushButton:disabled, QPushButton#tbBtn:disabled { background: @BG2; color: @RED_DARK; border: 2px solid @RED_DARK; }
QPushButton:focus:!pressed { border: 3px solid #ff5555; padding: 5px 9px; }
QLineEdit:focus, QSpinBox:focus { border: 2px solid #ff5555; }
QCheckBox:focus { border: 2px solid #ff5555; }
QPushButton#tbBtn:focus:!pressed, QPushButton#infoBtn:focus:!pressed { border: 3px solid #ff5555; }
)");
    // RED_DARK first: "@RED" is a prefix of it.
    qss.replace(QStringLiteral("@RED_DARK"), QString::fromLatin1(RED_DARK));
    // Runs after @RED_DARK is gone, so only plain @RED placeholders are left for it.
    qss.replace(QStringLiteral("@RED"), QString::fromLatin1(RED));
    // @BG2 before @BG for the same reason: @BG is a prefix of @BG2, and replacing @BG first would
    // turn @BG2 into "#0000002".
    qss.replace(QStringLiteral("@BG2"), QString::fromLatin1(BG2));
    qss.replace(QStringLiteral("@BG"), QString::fromLatin1(BG));
    return qss;
}

}  // namespace vondrel
