#pragma once
// The 30 px title bar of the framed kit windows: caption, version badge, minimise and close, and
// drag-to-move anywhere else on the bar.

#include <QFrame>
#include <QPoint>

#include <optional>

class QLabel;
class QPushButton;

namespace kit {

class TitleBar : public QFrame {
    Q_OBJECT
public:
    // `win` is both the parent and the window the bar drags, minimises and closes. The buttons take
    // no keyboard focus: the keys belong to the window's inputs.
    explicit TitleBar(QWidget* win);

    // The window the bar moves, minimises and closes.
    QWidget* moved_window() const { return _win; }
    // Where the pointer holds the window while a drag runs (pointer minus the window's top-left
    // corner), else nothing.
    std::optional<QPoint> drag_offset() const { return _drag_offset; }
    // The two buttons share one object name for the style sheet, so they are named here.
    QPushButton* min_button() const { return btn_min; }
    QPushButton* close_button() const { return btn_close; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _win = nullptr;
    std::optional<QPoint> _drag_offset;
    QLabel* caption = nullptr;
    QLabel* badge = nullptr;
    QPushButton* btn_min = nullptr;
    QPushButton* btn_close = nullptr;
};

}  // namespace kit
