#pragma once
// The multi-line note field: red text roles, the red I-beam over the text, and a steady red bar laid
// over the caret in place of the native one. It takes plain text only, so nothing pasted or dropped
// brings colours of its own, and Esc typed in it stays in it.

#include <QFrame>
#include <QString>
#include <QRect>
#include <QTextEdit>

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

    // Whether no paragraph of `text` has a place to wrap at a word boundary, so that wrapping
    // anywhere lays it out exactly as wrapping at word boundaries (or anywhere, where a word is
    // wider than the field) does. Only texts longer than `from_length` are looked at.
    static bool no_word_boundaries(const QString& text, qsizetype from_length);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Qt's own caret still paints pixels of its own beside the bar (at fractional scales): taken out.
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Qt measures a word to its end before it breaks it, once for every line the word fills, so
    // a paragraph of one endless word (a pasted blob) took minutes to lay out. Where the text has
    // no word boundary at all the two wrap modes lay it out alike, and wrapping anywhere costs the
    // same per character at any length.
    void _fit_wrap_mode(const QString& text);
};

}  // namespace pelcora
