#include "pixel_check.h"

#include "widgets/palette.h"
#include "widgets/style_sheet.h"

#include <QApplication>
#include <QColor>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testsupport {

bool is_night_colour(int red, int green, int blue) {
    const double limit = 0.36 * red + 8.0;
    return green <= limit && blue <= limit;
}

QString night_vision_error(const QImage& image, const QString& what) {
    if (image.isNull()) return what + QStringLiteral(": nothing was grabbed (empty image)");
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
    return night_vision_error(screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage(), what);
}

QString expect_all_windows_night_vision(const QString& what) {
    QString errors;
    int seen = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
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

void install_night_look(const QString& stylesheet) {
    QApplication::setStyle(new kit::NVProxyStyle(QStringLiteral("Fusion")));
    QApplication::setPalette(kit::night_palette());
    qApp->setStyleSheet(stylesheet.isEmpty() ? kit::kit_stylesheet() : stylesheet);
}

}  // namespace testsupport
