#pragma once
// The open list of a drop-down box, as the user sees it: every entry whole and no scroll arrow when
// the list holds no more entries than the box shows at once, the current entry and then the one
// under the pointer marked in the selection colour (#551111) while the others stay black, and no
// pixel that is not black or red.
//
//     QVERIFY_DROP_DOWN(combo, "Bortle list", testsupport::GrabFrom::Widget);

#include <QString>
#include <QTest>

class QComboBox;

namespace testsupport {

enum class GrabFrom {
    Widget,  // the list as it renders (QWidget::grab): any platform, offscreen included
    Screen,  // the list's area of the screen, as the X server shows it
};

// Gives the box the focus as a click does, opens its list, checks it, moves the pointer onto another
// entry and checks again, and closes the list. The box's window must be shown and active. An empty
// string when all holds; otherwise one line a fault, each naming `what`.
QString drop_down_error(QComboBox* combo, const QString& what, GrabFrom from);

}  // namespace testsupport

#define QVERIFY_DROP_DOWN(combo, what, from)                                     \
    do {                                                                         \
        const QString dd_error_ = testsupport::drop_down_error((combo), (what), (from)); \
        QVERIFY2(dd_error_.isEmpty(), qPrintable(dd_error_));                    \
    } while (false)
