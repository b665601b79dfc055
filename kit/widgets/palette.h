#pragma once
// The application palette, the red cursors and the caret-free proxy style.

#include <QCursor>
#include <QPalette>
#include <QProxyStyle>

namespace kit {

// A new red-on-black palette on every call (Disabled text roles dimmed).
QPalette night_palette();

// The device pixel ratio the cursors are drawn at: the highest of the screens (1 without a GUI).
qreal cursor_pixel_ratio();

// Freshly painted cursors on every call, 22 x 28 and 18 x 28 logical pixels at cursor_pixel_ratio().
QCursor make_red_arrow_cursor();
QCursor make_red_ibeam_cursor();

// The shared cursors: painted on the first call (after the application object exists) and the same
// cursor on every later call. They are released when the application object goes away.
const QCursor& red_arrow_cursor();
const QCursor& red_ibeam_cursor();

// Proxy over "Fusion" that gives every native text caret zero width. It also dresses every widget it
// polishes: each window without a cursor of its own (menus, popups, dialogs, tooltips, Qt's standard
// context menus included) takes the red arrow, and Return or Enter on a focused push button clicks
// it, as Space does (buttons of a dialog keep Qt's default-button handling). The entries of a drop-
// down list are marked, current and under the pointer, in the list's own selection colours.
class NVProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit NVProxyStyle(const QString& key = QStringLiteral("Fusion"));
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kit
