#include "drop_down_check.h"

#include "pixel_check.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QWindow>
#include <QScreen>

#include <cmath>

namespace testsupport {

namespace {

constexpr int DEADLINE_MS = 5000;

QImage grab_list(QWidget* list_window, GrabFrom from) {
    if (from == GrabFrom::Widget) return list_window->grab().toImage();
    const QRect g = list_window->geometry();
    return list_window->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

// The colour at a point given in the list window's own (logical) pixels.
QRgb colour_at(const QImage& image, QPointF logical) {
    const QPoint p = (logical * image.devicePixelRatio()).toPoint();
    return image.rect().contains(p) ? image.pixel(p) : 0;
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Row {
    int index = 0;
    QRect rect;  // in the list window's coordinates
    bool whole = false;
};

QList<Row> rows_of(QComboBox* combo) {
    QAbstractItemView* view = combo->view();
    QWidget* list_window = view->window();
    const QRect port = view->viewport()->rect();
    QList<Row> rows;
    for (int i = 0; i < combo->count(); ++i) {
        // An entry spans the list's width; whether it is whole is a matter of its top and bottom.
        QRect r = view->visualRect(combo->model()->index(i, combo->modelColumn(), view->rootIndex()));
        r.setLeft(port.left());
        r.setRight(port.right());
        if (!r.intersects(port)) continue;
        rows.append({i, QRect(view->viewport()->mapTo(list_window, r.topLeft()), r.size()), port.contains(r)});
    }
    return rows;
}

// Every entry in view is black on its ground except `marked`, which is on the selection colour.
void check_marks(QComboBox* combo, int marked, GrabFrom from, const QString& what, QStringList* faults) {
    const QImage image = grab_list(combo->view()->window(), from);
    const QString dark = night_vision_error(image, what);
    if (!dark.isEmpty()) faults->append(dark);
    const QRgb selection = qRgb(0x55, 0x11, 0x11);
    for (const Row& row : rows_of(combo)) {
        // Right of the entry's text lies its ground.
        const QRgb ground = colour_at(image, QPointF(row.rect.right() - 3, row.rect.center().y()));
        const bool is_marked = near(ground, selection, 3);
        const bool is_black = near(ground, qRgb(0, 0, 0), 8);
        if (row.index == marked && !is_marked)
            faults->append(QStringLiteral("%1: the entry \"%2\" is not marked (its ground is %3, not #551111)")
                               .arg(what, combo->itemText(row.index), QColor(ground).name()));
        if (row.index != marked && !is_black)
            faults->append(QStringLiteral("%1: the entry \"%2\" is not black beside the marked \"%3\" (%4)")
                               .arg(what, combo->itemText(row.index), combo->itemText(marked), QColor(ground).name()));
    }
}

// The screen's size in its own pixels: the offscreen platform of the tests names its screens
// "screen-<w>x<h>"; elsewhere the logical size at the screen's scale.
QSize physical_size(const QScreen* screen) {
    static const QRegularExpression named(QStringLiteral("^screen-(\\d+)x(\\d+)$"));
    if (const auto m = named.match(screen->name()); m.hasMatch()) return QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
}

// Where the window reaches past its screen's work area in the screen's own pixels, as Qt places it
// there (its place and its size each rounded); empty when it lies within.
QString off_screen(const QWidget* window) {
    const QScreen* screen = window->screen();
    const qreal dpr = screen->devicePixelRatio();
    const QRect logical = screen->geometry(), avail = screen->availableGeometry();
    const QSize physical = physical_size(screen);
    const QPoint rel = window->geometry().topLeft() - logical.topLeft();
    const QRect at(qRound(rel.x() * dpr), qRound(rel.y() * dpr), qRound(window->width() * dpr), qRound(window->height() * dpr));
    // The work area's own edges, where it is narrower than the screen (a panel), as Qt gives them.
    const QRect work(qRound((avail.x() - logical.x()) * dpr), qRound((avail.y() - logical.y()) * dpr),
                     avail.width() == logical.width() ? physical.width() : qRound(avail.width() * dpr),
                     avail.height() == logical.height() ? physical.height() : qRound(avail.height() * dpr));
    if (work.contains(at)) return QString();
    return QStringLiteral("the list lies at (%1, %2) %3 x %4 px on a work area of (%5, %6) %7 x %8 px")
        .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
        .arg(work.x()).arg(work.y()).arg(work.width()).arg(work.height());
}

}  // namespace

QString drop_down_error(QComboBox* combo, const QString& what, GrabFrom from) {
    if (!combo || combo->count() == 0) return what + QStringLiteral(": no entries to show");
    combo->setFocus(Qt::MouseFocusReason);
    if (!combo->hasFocus()) return what + QStringLiteral(": the box takes no focus (is its window active?)");
    combo->showPopup();
    QWidget* list_window = combo->view()->window();
    if (!QTest::qWaitFor([&] { return list_window->isVisible(); }, DEADLINE_MS) ||
        !QTest::qWaitForWindowExposed(list_window))
        return what + QStringLiteral(": the list does not open");
    // What the window system shows lags a moment behind.
    QTest::qWait(from == GrabFrom::Screen ? 150 : 0);

    QStringList faults;
    for (const Row& row : rows_of(combo))
        if (!row.whole) faults.append(QStringLiteral("%1: the entry \"%2\" is cut").arg(what, combo->itemText(row.index)));
    if (const QString off = off_screen(list_window); !off.isEmpty()) faults.append(what + QStringLiteral(": ") + off);
    if (list_window->width() > combo->window()->width())
        faults.append(QStringLiteral("%1: the list is %2 px wide, its window %3")
                          .arg(what)
                          .arg(list_window->width())
                          .arg(combo->window()->width()));
    // It opens over its window, as far as the window is on the screen, not off to one side of it.
    const QRect over = combo->window()->frameGeometry() &
                       (list_window->screen() ? list_window->screen()->geometry() : combo->window()->frameGeometry());
    const QRect list_at = list_window->frameGeometry();
    if (list_at.width() <= over.width() && (list_at.left() < over.left() || list_at.right() > over.right()))
        faults.append(QStringLiteral("%1: the list opens at x %2 to %3, beside its window at x %4 to %5")
                          .arg(what)
                          .arg(list_at.left())
                          .arg(list_at.right())
                          .arg(over.left())
                          .arg(over.right()));
    if (combo->count() <= combo->maxVisibleItems()) {
        if (rows_of(combo).size() != combo->count())
            faults.append(QStringLiteral("%1: %2 of %3 entries in view")
                              .arg(what)
                              .arg(rows_of(combo).size())
                              .arg(combo->count()));
        for (QWidget* child : list_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != combo->view() && child->isVisible())
                faults.append(QStringLiteral("%1: a %2 shows beside the entries (a scroll arrow)")
                                  .arg(what, QLatin1String(child->metaObject()->className())));
    }

    const int current = combo->currentIndex();
    check_marks(combo, current, from, what + QStringLiteral(" (current entry)"), &faults);

    // The pointer onto the entry farthest from the current one.
    const QList<Row> rows = rows_of(combo);
    if (rows.isEmpty()) return what + QStringLiteral(": no entry in view");
    const Row target = std::abs(rows.first().index - current) >= std::abs(rows.last().index - current) ? rows.first()
                                                                                                      : rows.last();
    if (target.index != current) {
        QWidget* port = combo->view()->viewport();
        const QPoint at = port->mapFrom(list_window, target.rect.center());
        // Two moves, so the pointer moves even where an earlier list left it on the very spot.
        for (const QPoint& p : {at + QPoint(2, 0), at}) {
            if (from == GrabFrom::Screen)
                QCursor::setPos(port->mapToGlobal(p));
            else
                QTest::mouseMove(port, p);
            QTest::qWait(20);
        }
        if (!QTest::qWaitFor([&] { return combo->view()->currentIndex().row() == target.index; }, DEADLINE_MS))
            faults.append(QStringLiteral("%1: the pointer over \"%2\" does not make it the current entry")
                              .arg(what, combo->itemText(target.index)));
        QTest::qWait(from == GrabFrom::Screen ? 150 : 0);
        check_marks(combo, target.index, from, what + QStringLiteral(" (entry under the pointer)"), &faults);
    }

    combo->hidePopup();
    if (!QTest::qWaitFor([&] { return !list_window->isVisible(); }, DEADLINE_MS))
        faults.append(what + QStringLiteral(": the list does not close"));
    // Closing the list by code keeps the entry it had; the pointer only moved the highlight.
    combo->setCurrentIndex(current);
    return faults.join(QLatin1Char('\n'));
}

}  // namespace testsupport
