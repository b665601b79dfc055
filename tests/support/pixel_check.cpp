/*
 * Pixel checks for the red-on-black night look, done on grabbed images. A single per-pixel colour
 * rule is applied to one widget, a screen area or every visible window. Other checks open a
 * context menu, give a widget the focus and compare grabs taken before and after. The context menu
 * check runs from a timer, because a menu that runs its own loop holds sendEvent until it closes;
 * the timer fires inside that loop, checks the menu and closes it. Focus checks first put the
 * focus on the window so the unfocused image is real, and they report when the focus cannot move.
 */
#include "pixel_check.h"

#include "widgets/palette.h"
#include "widgets/program_look.h"
#include "widgets/style_sheet.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace testsupport {

bool is_night_colour(int red, int green, int blue) {
    // Green and blue may grow with red: up to 8 at red 0 and up to 99.8 at red 255. For #551111,
    // red 85 gives a limit of 38.6, and green and blue 17 pass.
    const double limit = 0.36 * red + 8.0;
    return green <= limit && blue <= limit;
}

QString night_vision_error(const QImage& image, const QString& what) {
    if (image.isNull()) return what + QStringLiteral(": nothing was grabbed (empty image)");
    // Converted so each scan line reads as QRgb. Premultiplied, so a half-transparent pixel's
    // colours are scaled toward black.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 bad = 0;
    QPoint first;
    QRgb first_colour = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            if (qAlpha(px) == 0) continue;
            if (is_night_colour(qRed(px), qGreen(px), qBlue(px))) continue;
            // Only the first bad pixel is placed; the rest are only counted.
            if (bad == 0) {
                first = QPoint(x, y);
                first_colour = px;
            }
            ++bad;
        }
    }
    if (bad == 0) return QString();
    return QStringLiteral("%1: %2 of %3 pixels are neither black nor red; first at (%4, %5): %6 (alpha %7)")
        .arg(what)
        .arg(bad)
        .arg(qint64(img.width()) * img.height())
        .arg(first.x())
        .arg(first.y())
        .arg(QColor(first_colour).name())
        .arg(qAlpha(first_colour));
}

QString expect_night_vision(QWidget* widget, const QString& what) {
    if (!widget) return what + QStringLiteral(": no widget to grab");
    return night_vision_error(widget->grab().toImage(), what);
}

QString expect_night_vision_on_screen(QWidget* window, const QString& what) {
    if (!window) return what + QStringLiteral(": no window to grab");
    QScreen* screen = window->screen();
    if (!screen) return what + QStringLiteral(": the window has no screen");
    const QRect g = window->frameGeometry();
    // frameGeometry includes the window frame. Window id 0 grabs that rectangle of the whole
    // screen, so whatever lies on top is grabbed too.
    return night_vision_error(screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage(), what);
}

QString expect_all_windows_night_vision(const QString& what) {
    QString errors;
    int seen = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden windows are skipped. When none is visible, the result is an error and not a
        // silent pass.
        if (!w->isVisible()) continue;
        ++seen;
        const QString name = QStringLiteral("%1 [%2 %3]")
                                 .arg(what, QLatin1String(w->metaObject()->className()), w->objectName());
        const QString e = expect_night_vision(w, name);
        if (!e.isEmpty()) errors += (errors.isEmpty() ? QString() : QStringLiteral("\n")) + e;
    }
    if (seen == 0) return what + QStringLiteral(": no visible window");
    return errors;
}

namespace {

QString colour_at(const QImage& img, const QPoint& p) { return QColor(img.pixel(p)).name(); }

// The brightest red of any pixel inside `r`.
int brightest_red(const QImage& img, const QRect& r) {
    int best = 0;
    // Clipped to the image, so a rectangle reaching past it reads no pixel outside.
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x) best = std::max(best, qRed(img.pixel(x, y)));
    return best;
}

QString menu_look_error(QMenu* menu, const QString& what) {
    QAction* available = nullptr;
    QAction* unavailable = nullptr;
    for (QAction* a : menu->actions()) {
        // Separators and hidden entries are skipped. The first enabled and the first disabled
        // entry are taken.
        if (a->isSeparator() || !a->isVisible()) continue;
        if (a->isEnabled() && !available) available = a;
        if (!a->isEnabled() && !unavailable) unavailable = a;
    }
    if (!available || !unavailable)
        return what + QStringLiteral(": the menu needs an available and an unavailable entry to be checked");
    // Made current before the grab, so the image shows its highlight.
    menu->setActiveAction(available);
    const QImage img = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QString errors = night_vision_error(img, what);
    auto add = [&errors](const QString& e) { errors += (errors.isEmpty() ? QString() : QStringLiteral("\n")) + e; };

    const QCursor& arrow = kit::red_arrow_cursor();
    // The pointer must be set on the menu itself (WA_SetCursor) and share the red arrow's pixmap,
    // which is compared by cacheKey and not by looks.
    if (!menu->testAttribute(Qt::WA_SetCursor) || menu->cursor().shape() != Qt::BitmapCursor ||
        menu->cursor().pixmap().cacheKey() != arrow.pixmap().cacheKey())
        add(what + QStringLiteral(": the pointer over the menu is not the red arrow"));

    const int w = img.width(), h = img.height();
    // The middle of each of the four edges must have red of 0xc0 or more.
    for (const QPoint& p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)}) {
        if (qRed(img.pixel(p)) < 0xc0)
            add(QStringLiteral("%1: no red border at (%2, %3), %4").arg(what).arg(p.x()).arg(p.y()).arg(colour_at(img, p)));
    }
    // Left of the entries' text lies their ground: the highlight there, black beside the others.
    const QRect current = menu->actionGeometry(available);
    const QRect dimmed = menu->actionGeometry(unavailable);
    const QPoint ground(current.left() + 2, current.center().y());
    const QPoint other_ground(dimmed.left() + 2, dimmed.center().y());
    // The current entry's ground must have red of at least 0x30 and more red than the disabled
    // entry's ground.
    if (qRed(img.pixel(ground)) < 0x30 || qRed(img.pixel(ground)) <= qRed(img.pixel(other_ground)))
        add(QStringLiteral("%1: the current entry \"%2\" has no highlight (%3 beside %4)")
                .arg(what, available->text(), colour_at(img, ground), colour_at(img, other_ground)));
    const int bright = brightest_red(img, current);
    const int dim = brightest_red(img, dimmed);
    // Dimmed text must stay between 0x40 and 0x90 red while the current entry reaches 0xd0 or
    // more.
    if (dim < 0x40 || dim > 0x90 || bright < 0xd0)
        add(QStringLiteral("%1: the unavailable entry \"%2\" is not dimmed (brightest red %3 against %4)")
                .arg(what, unavailable->text())
                .arg(dim)
                .arg(bright));
    return errors;
}

}  // namespace

QString context_menu_error(QWidget* target, const QPoint& local, const QString& what) {
    if (!target) return what + QStringLiteral(": no widget to open a menu on");
    QString result = what + QStringLiteral(": no context menu opened");
    bool handled = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    // Polls every 10 ms for an open popup menu. After 5 seconds with none it gives up, and result
    // keeps "no context menu opened".
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (clock.elapsed() > 5000) {
                poll.stop();
                handled = true;
            }
            return;
        }
        poll.stop();
        result = menu_look_error(menu, what);
        menu->close();
        handled = true;
    });
    // Started before the event is sent, so it runs inside a menu's own event loop as well.
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);  // a menu with its own loop returns once it has closed
    QDeadlineTimer deadline(6000);
    while (!handled && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

QString focus_frame_error(QPushButton* button, const QString& what) {
    if (!button) return what + QStringLiteral(": no button");
    // The focus on the window itself: a dialog hands a cleared focus straight back to its button.
    button->window()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (button->hasFocus()) return what + QStringLiteral(": the focus cannot be taken off the button");
    const QImage rest = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    if (!button->hasFocus()) return what + QStringLiteral(": the button takes no focus (is its window active?)");
    const QImage focused = button->grab().toImage();
    // The frame colour #ff5555 is accepted within 8 per channel.
    const QColor hot(0xff, 0x55, 0x55);
    QString errors;
    for (const QPoint& p : {QPoint(0, focused.height() / 2), QPoint(focused.width() / 2, 0)}) {
        const QColor c(focused.pixel(p));
        const bool is_hot = std::abs(c.red() - hot.red()) <= 8 && std::abs(c.green() - hot.green()) <= 8 &&
                            std::abs(c.blue() - hot.blue()) <= 8;
        // The pixel must also differ from the same pixel at rest, so a button already painted in
        // that colour does not pass.
        if (!is_hot || focused.pixel(p) == rest.pixel(p))
            errors += QStringLiteral("%1: no focus frame at (%2, %3): %4 focused, %5 at rest\n")
                          .arg(what)
                          .arg(p.x())
                          .arg(p.y())
                          .arg(c.name(), colour_at(rest, p));
    }
    // Drops the newline after the last fault.
    errors.chop(errors.endsWith(QLatin1Char('\n')) ? 1 : 0);
    return errors;
}

namespace {
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        // Undoes sRGB gamma for each channel before the weighted sum.
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
}  // namespace

double contrast_ratio(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 to 21; black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString focus_mark_error(QWidget* widget, const QString& what) {
    if (!widget) return what + QStringLiteral(": no widget");
    // Grabbed through its window, as the screen shows it: what the widget leaves unpainted shows
    // the ground behind it (a grab of the widget alone fills that with its own background).
    auto shown = [widget] {
        QWidget* top = widget->window();
        // Only the widget's rectangle is grabbed from its window.
        return top->grab(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    widget->window()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (widget->hasFocus()) return what + QStringLiteral(": the focus cannot be taken off the widget");
    const QImage rest = shown();
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (!widget->hasFocus()) return what + QStringLiteral(": the widget takes no focus (is its window active?)");
    const QImage focused = shown();
    // Images of different sizes cannot be compared pixel by pixel.
    if (rest.size() != focused.size()) return what + QStringLiteral(": the widget changes its size with the focus");
    int marked = 0;
    double best = 1.0;
    for (int y = 0; y < rest.height(); ++y)
        for (int x = 0; x < rest.width(); ++x) {
            const double c = contrast_ratio(rest.pixel(x, y), focused.pixel(x, y));
            best = std::max(best, c);
            if (c >= 3.0) ++marked;
        }
    // A one-pixel ring around the widget: 100 x 30 gives 256 pixels. The check passes when the
    // pixels changed at 3:1 or more number at least half of that, here 128.
    const int ring = 2 * (rest.width() + rest.height()) - 4;
    if (marked * 2 >= ring) return QString();
    return QStringLiteral("%1: the focus mark is %2 pixels of 3:1 contrast or more, a ring is %3 (best contrast %4:1)")
        .arg(what)
        .arg(marked)
        .arg(ring)
        .arg(best, 0, 'f', 2);
}

void install_night_look(const QString& stylesheet) {
    // An empty stylesheet gives the program's own kit stylesheet.
    kit::apply_night_look(stylesheet.isEmpty() ? kit::kit_stylesheet() : stylesheet);
}

}  // namespace testsupport
