#pragma once
// The single-line text field of every program: red I-beam, and a blinking red caret painted by the
// widget itself (the proxy style gives the native caret no width).

#include "program.h"

#include <QLineEdit>
#include <QRect>

class QTimer;

namespace kit {

class NVLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NVLineEdit(QWidget* parent = nullptr);
    explicit NVLineEdit(const QString& text, QWidget* parent = nullptr);

    // Blink interval for a cursor flash time F: max(floor(F / 2) or 500 when that is 0, 200).
    static int blink_interval(int flash_time);
    // Where the caret is painted, from the current cursor rectangle.
    QRect caret_rect() const;
    LineEditVariant variant() const { return _variant; }
    // Whether the caret is in its visible phase, and the timer that blinks it (running only while
    // the field has focus).
    bool caret_on() const { return _caret_on; }
    const QTimer* blink_timer() const { return _blink; }

public slots:
    void _toggle_caret();
    void _caret_reset();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _setup();
    LineEditVariant _variant = LineEditVariant::Kit;
    bool _caret_on = true;
    QTimer* _blink = nullptr;
};

}  // namespace kit
