#pragma once
// The application palette, the red cursors and the caret-free proxy style.

#include <QCursor>
#include <QPalette>
#include <QProxyStyle>

namespace kit {

// A new red-on-black palette on every call (Disabled text roles dimmed).
QPalette night_palette();

// Freshly painted cursors on every call.
QCursor make_red_arrow_cursor();
QCursor make_red_ibeam_cursor();

// The shared cursors: painted on the first call (after the application object exists) and the same
// cursor on every later call. They are released when the application object goes away.
const QCursor& red_arrow_cursor();
const QCursor& red_ibeam_cursor();

// Proxy over "Fusion" that gives every native text caret zero width.
class NVProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit NVProxyStyle(const QString& key = QStringLiteral("Fusion"));
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

}  // namespace kit
