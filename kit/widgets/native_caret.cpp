#include "native_caret.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <algorithm>

namespace kit {

namespace {

// The colours a field shows: the kit's, and any blend of them with each other or with black, carry
// at most a third of their red in green and in blue (#ff5555, the palest, has a third).
bool field_colour(QRgb c) {
    const int limit = qRed(c) / 3 + 8;
    return qGreen(c) <= limit && qBlue(c) <= limit;
}

// What a pixel of Qt's caret was before Qt inverted it. Inverting it again gives the field's colour
// back; where the field drew more over the caret afterwards (a multi-line field draws its
// placeholder last, and the edges of its letters blend with the white), that gives no colour of
// the field, and the white the caret put under them is taken out instead.
QRgb before_caret(QRgb px) {
    const QRgb back = ~px | 0xff000000u;
    if (field_colour(back)) return back;
    const int white = std::min(qGreen(px), qBlue(px));
    const int red = std::max(qRed(px) - white, 0);
    return qRgb(red, std::min(qGreen(px) - white, red / 3), std::min(qBlue(px) - white, red / 3));
}

}  // namespace

void erase_native_caret(QPainter& painter, const QRect& caret) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return;
    const auto* image = static_cast<const QImage*>(device);

    // The line stands at the rectangle's left edge in a multi-line field, and may reach a pixel
    // past the rectangle once scaled: a margin takes it in.
    const QRect around = caret.adjusted(-4, -2, 4, 2);
    const QRect pixels = painter.deviceTransform().mapRect(QRectF(around)).toAlignedRect() & image->rect();
    if (pixels.isEmpty()) return;

    painter.save();
    // Paint in the image's own pixels, one at a time, replacing what is there: a world transform
    // that undoes the device's (its scale and the widget's place in the window).
    const QTransform device_only = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(device_only.inverted());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // The caret leaves every pixel it inverts opaque.
            const QRgb px = image->pixel(x, y);
            if (qAlpha(px) != 255 || field_colour(px)) continue;
            painter.fillRect(QRect(x, y, 1, 1), QColor::fromRgb(before_caret(px)));
        }
    }
    painter.restore();
}

}  // namespace kit
