#pragma once
// A window's body that scrolls when the screen is too short for it.

#include <QScrollArea>

#include <optional>

namespace kit {

// The window body when the screen is too short for it: it scrolls vertically, with red scroll bars
// whatever the program's own sheet says, and asks for the body's whole width plus its scroll bar,
// so nothing is ever cut at the side.
//
// Its height is the window's to set, unless it is given a room (set_room): then it asks for the
// body's whole height up to that room, and follows the body as it grows or shrinks, so a window
// laid out around it is as tall as its body needs where the screen has room and no taller than the
// room where it has not.
class BodyScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit BodyScrollArea(QWidget* body, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // The most height it asks for (QWIDGETSIZE_MAX: the body's whole height, always).
    void set_room(int height);
    // Lays out the window around it now, from here up, rather than at the next turn of the event
    // loop: the window then has the size what it holds asks for.
    void lay_out_window();

    // Scrolls the whole of `child` of the body into view, with a row's gap around it where the view
    // has room (a no-op for any other widget), after laying out the window and the body at once so
    // that a row just shown or hidden counts. Qt's own ensureWidgetVisible shows only a text
    // field's caret, which leaves its border cut at the edge of the view.
    void bring_into_view(QWidget* child);
    // The same for the widget with the keyboard focus.
    void show_focus();

    // For a screen narrower than the body: from now on the body also scrolls sideways, under a red
    // bar of its own, and the area asks for no more width than its bars need.
    void scroll_sideways();
    bool scrolls_sideways() const { return _sideways; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The height it asks for in room mode: the body's whole height, up to the room.
    int asked_height() const;
    std::optional<int> _room;
    bool _sideways = false;
};

}  // namespace kit
