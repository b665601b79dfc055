#pragma once
// The conditions window's width follows its rows: as wide as the longest row needs to show its
// value whole, never narrower than the window's base size and never wider than the available width
// of its screen. A value wider than the screen allows wraps within its row. Where the window then
// stands is the window's to say: it is told after every change of size.

#include <QList>
#include <QObject>
#include <QSize>

#include <functional>

class QWidget;

namespace vondrel {

class KeyValueRow;

class RowsWidth : public QObject {
    Q_OBJECT
public:
    // Fits `window` at once and again whenever its layout changes, it is shown or it moves to
    // another screen, and calls `place` after each fit. The object is a child of `window`.
    RowsWidth(QWidget* window, const QList<KeyValueRow*>& rows, QSize base, std::function<void()> place);

    void fit();

    // While held the window does not narrow: a row that shows a passing text ("Refreshing…") must
    // not pull the title bar's buttons from under the pointer. Letting go fits the rows as they
    // are then.
    void hold(bool held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _window;
    QList<KeyValueRow*> _rows;
    QSize _base;
    bool _fitting = false;
    bool _held = false;
    bool _screen_watched = false;
    std::function<void()> _place;
};

}  // namespace vondrel
