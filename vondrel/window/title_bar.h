#pragma once
// The widget's own title bar: caption, up to five buttons that only emit signals, drag-to-move of
// its top-level window.

#include <QFrame>
#include <QPoint>
#include <QString>

class QLabel;
class QPushButton;

namespace vondrel {

class TitleBar : public QFrame {
    Q_OBJECT
public:
    // The buttons a bar shows, left to right in this order.
    enum Button {
        Refresh = 0x1,
        Settings = 0x2,
        About = 0x4,
        Hide = 0x8,
        Close = 0x10,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    static constexpr Buttons ALL_BUTTONS{Refresh | Settings | About | Hide | Close};

    explicit TitleBar(QWidget* parent = nullptr, const QString& title = QStringLiteral("VONDREL"),
                      Buttons shown = ALL_BUTTONS);

    // The hide button: usable only while the desktop has a tray to hide into.
    void set_hide_enabled(bool enabled, const QString& tooltip);
    // The hide button's centre on the screen, in device-independent pixels.
    QPoint hide_button_centre() const;

signals:
    void sig_min();
    void sig_close();
    void sig_refresh();
    void sig_settings();
    void sig_about();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The tests see whether a drag is under way.
    friend class WindowProbe;

    bool _dragging = false;
    QPoint _drag_start;
    QPoint _win_start;
    QLabel* lbl = nullptr;
    QPushButton* btn_refresh = nullptr;
    QPushButton* btn_settings = nullptr;
    QPushButton* btn_about = nullptr;
    QPushButton* btn_min = nullptr;
    QPushButton* btn_close = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TitleBar::Buttons)

}  // namespace vondrel
