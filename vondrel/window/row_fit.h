#pragma once
// The conditions window's width follows its rows: as wide as the longest row needs to show its
// value whole, never narrower than the window's base size and never wider than the available width
// of its screen. It grows and shrinks to the right, its top-left corner kept where it is, except
// where growing would take it past the screen's right edge: then it grows to the left. A value
// wider than the screen allows wraps within its row.

#include <QList>
#include <QObject>
#include <QSize>

class QWidget;

namespace vondrel {

class KeyValueRow;

class RowsWidth : public QObject {
    Q_OBJECT
public:
    // Fits `window` at once and again whenever its layout changes, it is shown or it moves to
    // another screen. The object is a child of `window`.
    RowsWidth(QWidget* window, const QList<KeyValueRow*>& rows, QSize base);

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
    int _last_width = 0;  // at the end of the last fit
};

}  // namespace vondrel
