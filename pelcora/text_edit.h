#pragma once
// The multi-line note field: red text roles, the red I-beam over the text, and a steady red bar laid
// over the caret in place of the native one. It takes plain text only, so nothing pasted or dropped
// brings colours of its own. Esc goes on to the window, which asks before it closes over unsaved notes.

#include <QFrame>
#include <QString>
#include <QRect>
#include <QTextEdit>
#include <QTextOption>

class QMimeData;

namespace pelcora {

// Sets the Text and WindowText roles of the widget's palette to the red, in every colour group.
void _force_red_text_role(QWidget* widget);

class RedCaret : public QFrame {
    Q_OBJECT
public:
    RedCaret(QTextEdit* owner, QWidget* parent_widget);

    // The bar over a caret rectangle: its left edge, from top + 1, 2 px wide, max(height - 2, 8) tall.
    static QRect bar_rect(const QRect& caret);

    QTextEdit* _owner = nullptr;

public slots:
    // Shown over the owner's caret while the owner has focus, is enabled and is editable; else hidden.
    void sync();
};

class NVTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit NVTextEdit(QWidget* parent = nullptr);

    RedCaret* _caret = nullptr;

    // Replaces the text, with the wrap mode chosen for the new text before it is laid out.
    void setPlainText(const QString& text);

    // Whether `text` holds a word (a run without a place to wrap at a word boundary) too long for
    // any line, so that wrapping anywhere lays it out as wrapping at word boundaries does, and
    // words around it may wrap within themselves. Only texts longer than `from_length` are looked at.
    static bool has_endless_word(const QString& text, qsizetype from_length);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Qt's own caret still paints pixels of its own beside the bar (at fractional scales): taken out.
    void paintEvent(QPaintEvent* event) override;
    // A long paste is prepared for as a long text set by the program is.
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Qt measures a word to its end before it breaks it, once for every line the word fills, so
    // notes holding one endless word (a pasted blob) took minutes to lay out. Where the text holds
    // such a word the field wraps anywhere, which costs the same per character at any length.
    static QTextOption::WrapMode _wrap_mode_for(const QString& text);
    void _fit_wrap_mode(const QString& text);
    // Qt lays out a paragraph whole, and throws its glyphs away after each layout, so each paint and
    // each caret move of a long paragraph shaped all of it again; changed long paragraphs keep them.
    void _keep_glyphs(int from, int added);
    // Qt lays out a text again, twice, when the text makes the vertical scroll bar appear. Before a
    // long text comes in, the bar is shown already (until the text is in), so that the text is
    // laid out once at its final width. Returns whether it showed the bar.
    bool _show_bar_before(qsizetype incoming);
    // While a text chosen for comes in, edits leave the wrap mode alone.
    bool _wrap_mode_chosen = false;
};

}  // namespace pelcora
