#include "text_edit.h"

#include "look.h"
#include "widgets/native_caret.h"
#include "widgets/palette.h"

#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextDocument>

#include <algorithm>

namespace pelcora {

namespace {

// Texts shorter than this lay out in moments whatever their words.
constexpr qsizetype LONG_TEXT = 20000;
// A word of more characters is wider than any line a screen holds, so either wrap mode breaks it
// within itself.
constexpr qsizetype ENDLESS_WORD = 1000;
// Paragraphs of more characters keep their glyphs once laid out.
constexpr int LONG_PARAGRAPH = 4096;

}  // namespace

void _force_red_text_role(QWidget* widget) {
    QPalette pal = widget->palette();
    const QColor red(QString::fromLatin1(C_RED));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, red);
        pal.setColor(group, QPalette::WindowText, red);
    }
    widget->setPalette(pal);
}

RedCaret::RedCaret(QTextEdit* owner, QWidget* parent_widget) : QFrame(parent_widget), _owner(owner) {
    setStyleSheet(QStringLiteral("background:%1; border:none;").arg(QString::fromLatin1(C_RED)));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

QRect RedCaret::bar_rect(const QRect& caret) {
    return QRect(caret.left(), caret.top() + 1, 2, std::max(caret.height() - 2, 8));
}

void RedCaret::sync() {
    QTextEdit* owner = _owner;
    if (owner->hasFocus() && owner->isEnabled() && !owner->isReadOnly()) {
        setGeometry(bar_rect(owner->cursorRect()));
        show();
        raise();
    } else {
        hide();
    }
}

NVTextEdit::NVTextEdit(QWidget* parent) : QTextEdit(parent) {
    // Rich text from the clipboard or a drop would carry its own (white, blue) colours.
    setAcceptRichText(false);
    _force_red_text_role(this);
    setCursorWidth(0);
    _caret = new RedCaret(this, viewport());
    connect(this, &QTextEdit::cursorPositionChanged, _caret, &RedCaret::sync);
    connect(this, &QTextEdit::textChanged, _caret, &RedCaret::sync);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, _caret, &RedCaret::sync);
    viewport()->setCursor(kit::red_ibeam_cursor());
    // Before the layout of every edit: typing, pasting, dropping, undoing.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        _keep_glyphs(from, added);
        if (!_wrap_mode_chosen) _fit_wrap_mode(document()->characterCount() > LONG_TEXT ? toPlainText() : QString());
    });
}

bool NVTextEdit::has_endless_word(const QString& text, qsizetype from_length) {
    if (text.size() <= from_length) return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype word_start = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        if (at - word_start > ENDLESS_WORD) return true;
        word_start = at;
    }
    return false;
}

QTextOption::WrapMode NVTextEdit::_wrap_mode_for(const QString& text) {
    return has_endless_word(text, LONG_TEXT) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void NVTextEdit::_fit_wrap_mode(const QString& text) {
    const auto mode = _wrap_mode_for(text);
    if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void NVTextEdit::_keep_glyphs(int from, int added) {
    const QTextBlock last = document()->findBlock(std::min(from + added, document()->characterCount() - 1));
    for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        if (block.length() > LONG_PARAGRAPH) block.layout()->setCacheEnabled(true);
        if (block == last) break;
    }
}

bool NVTextEdit::_show_bar_before(qsizetype incoming) {
    if (incoming <= LONG_TEXT || !isVisible() || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded
        || verticalScrollBar()->isVisible())
        return false;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return true;
}

void NVTextEdit::setPlainText(const QString& text) {
    const bool bar = _show_bar_before(text.size());
    const auto mode = _wrap_mode_for(text);
    if (wordWrapMode() != mode) {
        // A change of wrap mode lays out what the field holds: a long text there goes first.
        if (document()->characterCount() > LONG_TEXT) QTextEdit::clear();
        setWordWrapMode(mode);
    }
    // Qt empties the field first: the wrap mode for the new text stays.
    _wrap_mode_chosen = true;
    QTextEdit::setPlainText(text);
    _wrap_mode_chosen = false;
    // Where the text does not fill the field after all, the bar goes and Qt lays it out again.
    if (bar) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void NVTextEdit::insertFromMimeData(const QMimeData* source) {
    const QString incoming = source ? source->text() : QString();
    const bool bar = _show_bar_before(incoming.size());
    if (incoming.size() > LONG_TEXT) {
        const QTextCursor cursor = textCursor();
        QString text = toPlainText();
        text.replace(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), incoming);
        _fit_wrap_mode(text);
        _wrap_mode_chosen = true;
    }
    QTextEdit::insertFromMimeData(source);
    _wrap_mode_chosen = false;
    if (bar) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void NVTextEdit::focusInEvent(QFocusEvent* event) {
    QTextEdit::focusInEvent(event);
    _caret->sync();
}

void NVTextEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    _caret->sync();
}

void NVTextEdit::enterEvent(QEnterEvent* event) {
    viewport()->setCursor(kit::red_ibeam_cursor());
    QTextEdit::enterEvent(event);
}

void NVTextEdit::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    _caret->sync();
}

void NVTextEdit::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter p(viewport());
    kit::erase_native_caret(p, cursorRect());
}

}  // namespace pelcora
