#pragma once
// Checks that a window fits what it shows and the screen it is on, from the widgets' own geometry.
//
//     QCOMPARE(testsupport::shown_tooltip(label), whole_text);
//     QVERIFY_REACHABLE(calculate_button, "Calculate");

#include <QString>
#include <QTest>

class QWidget;

namespace testsupport {

// The offscreen platform cannot fade, raise or size-hint a window; drops its complaints about that,
// which are noise in window tests. Other messages pass as before.
void silence_offscreen_limits();

// Asks `widget` for its tooltip as the pointer would (a tooltip event at its centre) and returns
// the text as the user reads it (plain, without zero-width break marks), or an empty string when
// no tooltip opens. Hides the tooltip again.
QString shown_tooltip(QWidget* widget);

// A text without any white space: for comparing a text with the same text broken into lines.
QString without_spaces(const QString& text);

// Whether the user can get the whole of `control` onto the screen: scrolled into view when it lies
// in a scroll area, it must show whole (no ancestor cuts it off) and lie inside the available area
// of its window's screen. An empty string when it can; else what is wrong.
QString reach_error(QWidget* control, const QString& what);

// The same as it stands, without scrolling: whether the user sees the whole of `control` now.
QString view_error(QWidget* control, const QString& what);

}  // namespace testsupport

#define QVERIFY_REACHABLE(control, what)                                        \
    do {                                                                        \
        const QString reach_error_ = testsupport::reach_error((control), (what)); \
        QVERIFY2(reach_error_.isEmpty(), qPrintable(reach_error_));             \
    } while (false)
