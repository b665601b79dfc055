/*
 * Helpers for window tests: a message filter, a tooltip reader, a space stripper, and checks that
 * a control shows whole and on screen. reach_error first scrolls each scroll area that holds the
 * control just far enough to show it, then hands over to view_error. view_error intersects the
 * control's global rectangle with each ancestor's up to its window and compares the result with
 * the screen's available area. Tooltips are read by sending a real tooltip event and hiding the
 * tip at once, before and after.
 */
#include "fit_check.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWidget>

namespace testsupport {

namespace {
QtMessageHandler previous_handler = nullptr;

void quiet_handler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    // Only these two complaints are dropped; everything else goes on to the handler that was there
    // before.
    if (msg.contains(QLatin1String("does not support setting window opacity")) ||
        msg.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (previous_handler) previous_handler(type, context, msg);
}
}  // namespace

void silence_offscreen_limits() {
    // Installed only once: a second install would make quiet_handler its own previous handler and
    // call itself without end.
    if (!previous_handler) previous_handler = qInstallMessageHandler(quiet_handler);
}

namespace {
// QToolTip::hideText() lets the tooltip linger a moment; a check needs it gone at once.
void hide_tooltip_now() {
    // Every top-level QTipLabel is hidden, visible or not.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->hide();
}
}  // namespace

QString shown_tooltip(QWidget* widget) {
    if (!widget) return QString();
    // Hidden first, so a tip left open for another widget is not read as this widget's.
    hide_tooltip_now();
    const QPoint at = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    // No visible tooltip after the event means the widget has none, which gives an empty string.
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    hide_tooltip_now();
    QString plain = Qt::mightBeRichText(shown) ? QTextDocumentFragment::fromHtml(shown).toPlainText() : shown;
    return plain.remove(QChar(0x200b));  // break opportunities, not text
}

QString without_spaces(const QString& text) {
    QString out;
    for (QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

namespace {

QString text_of(const QRect& r) { return QStringLiteral("%1 x %2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()); }

QRect global_rect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// Moves `bar` just far enough that [start, start + length) lies within [first, first + extent).
void bring_into_view(QScrollBar* bar, int start, int length, int first, int extent) {
    // For example, with start 500, length 40, first 300 and extent 200, the end of 540 passes 500,
    // so the bar moves down by 40.
    if (start < first) bar->setValue(bar->value() - (first - start));
    else if (start + length > first + extent) bar->setValue(bar->value() + (start + length - first - extent));
}

}  // namespace

QString reach_error(QWidget* control, const QString& what) {
    if (!control) return what + QStringLiteral(": no widget");
    // Scrolled as a user would drag the bars, once the window has laid itself out: just far enough
    // that the whole control shows.
    QCoreApplication::processEvents();
    // Walks outward, so nested scroll areas are handled innermost first.
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        // Only an area whose scrolled body holds the control can bring it into view.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control)) continue;
        const QRect in_body(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
        // The body's position goes negative as it scrolls, so its negation is the visible part in
        // body coordinates. A body at (0, -300) shows rows from 300 on.
        const QRect seen(-area->widget()->pos(), area->viewport()->size());
        bring_into_view(area->verticalScrollBar(), in_body.top(), in_body.height(), seen.top(), seen.height());
        bring_into_view(area->horizontalScrollBar(), in_body.left(), in_body.width(), seen.left(), seen.width());
    }
    return view_error(control, what);
}

QString view_error(QWidget* control, const QString& what) {
    if (!control) return what + QStringLiteral(": no widget");
    // Lets pending layout and scrolling take effect before the geometry is read.
    QCoreApplication::processEvents();
    if (!control->isVisible()) return what + QStringLiteral(": not visible");
    const QRect whole = global_rect(control);
    QRect shown = whole;
    // Up to its window: a dialog's parent is another window, which cuts nothing of it.
    for (QWidget* p = control; !p->isWindow() && (p = p->parentWidget());) {
        const QRect before = shown;
        shown &= global_rect(p);
        // Only the first ancestor that cuts anything off is reported.
        if (shown != before)
            return QStringLiteral("%1: only %2 of its %3 show, cut by %4 %5")
                .arg(what, text_of(shown), text_of(whole), QLatin1String(p->metaObject()->className()), p->objectName());
    }
    const QScreen* screen = control->window()->screen();
    if (!screen) return what + QStringLiteral(": no screen");
    const QRect avail = screen->availableGeometry();
    // The whole rectangle must fit, not just the part shown, inside the area that excludes the
    // desktop's panels.
    if (!avail.contains(whole))
        return QStringLiteral("%1: %2, outside the screen's available area %3").arg(what, text_of(whole), text_of(avail));
    return QString();
}

}  // namespace testsupport
