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

    QWidget* _win = nullptr;
    std::optional<QPoint> _drag_offset;
    QLabel* caption = nullptr;
    QLabel* badge = nullptr;
    QPushButton* btn_min = nullptr;
    QPushButton* btn_close = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace kit
