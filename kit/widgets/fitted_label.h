#pragma once
// A label whose text never widens its window: the text wraps within the label's width (at word
// boundaries where it can, anywhere inside a word where it must), up to a number of lines; a text
// that needs more is elided on its last line and the whole text shows in the tooltip. With one line
// it is a single-line row that elides. The label asks its layout for no more width than an ellipsis,
// unless it is told to ask for its whole text up to a limit (then its window grows to show it).

#include <QLabel>
#include <QStringList>

#include <limits>

class QFont;

namespace kit {

// The lines of `text` within `width` px in `font`: wrapped at word boundaries or, for a word longer
// than the width, anywhere; line breaks in the text start new lines. When more than `max_lines`
// lines are needed, the last one holds the rest of the text (its breaks as spaces), elided as
// `elide` says (at the right, or at its start so that the text's end shows), and `elided` is set.
QStringList fit_lines(const QString& text, const QFont& font, int width, int max_lines, bool* elided = nullptr,
                      Qt::TextElideMode elide = Qt::ElideRight);

// The width in px that `text` takes in `font` on as few lines as its own line breaks allow, up to
// `max_lines` lines (the last holding the rest of the text, its breaks as spaces): the narrowest
// width at which fit_lines gives those lines. At most 8192 px, wider than any screen.
int natural_width(const QString& text, const QFont& font, int max_lines = std::numeric_limits<int>::max());

// `text` as a tooltip that shows it whole (up to some 50 lines of it): rich text that wraps, inside
// long words too, and is never read as markup.
QString whole_text_tip(const QString& text);

class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString& text = QString(), int max_lines = 1, QWidget* parent = nullptr);

    int max_lines() const { return _max_lines; }
    // A text that needs more than `lines` lines is cut on the last of them from now on.
    void set_max_lines(int lines);

    // Where a cut text loses its letters on its last line: at the right (the default), or at the
    // line's start, for texts whose end matters most (a saved file's path ends in its name).
    Qt::TextElideMode elide_mode() const { return _elide; }
    void set_elide_mode(Qt::TextElideMode mode);

    // Up to `px` wide (the label's margins included) the label asks its layout for the room its
    // whole text needs, on as few lines as its own breaks allow; a text that needs more wraps within
    // the width it is given. 0, the default: it asks for no more than an ellipsis.
    int whole_width_limit() const { return _whole_width_limit; }
    void set_whole_width_limit(int px);

    // The height the label takes with `lines` lines of text, its margins included: for a label that
    // keeps room for that many lines whatever it says.
    int height_for_lines(int lines) const;

    // The lines as shown at the label's current width, and whether the text had to be cut.
    QStringList shown_lines() const;
    bool is_elided() const;
    // What the tooltip of a cut text shows: the whole text (up to some 50 lines of it), as rich
    // text that wraps, inside long words too, and is never read as markup.
    QString full_text_tip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int _extra_width() const;
    int _extra_height() const;
    int _text_width(int width) const;
    QStringList _lines_for(int text_width, bool* elided) const;
    int _height_of(const QStringList& lines) const;
    // Whether QLabel paints the text and selects in it: a selectable text shown whole on one line.
    bool _drawn_by_qlabel() const;

    int _max_lines = 1;
    int _whole_width_limit = 0;
    Qt::TextElideMode _elide = Qt::ElideRight;
    // The last layout, kept because layouts ask for it several times per pass.
    mutable QString _cached_text;
    mutable QString _cached_font;
    mutable int _cached_width = -1;
    mutable int _cached_max = 0;
    mutable Qt::TextElideMode _cached_elide = Qt::ElideRight;
    mutable QStringList _cached_lines;
    mutable bool _cached_elided = false;
    // The natural width of the text, measured once per text, font and line limit.
    mutable QString _natural_text;
    mutable QString _natural_font;
    mutable int _natural_lines = 0;
    mutable int _natural = 0;
};

}  // namespace kit
