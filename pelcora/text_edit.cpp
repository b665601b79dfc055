#include "text_edit.h"

#include "look.h"
#include "widgets/native_caret.h"
#include "widgets/palette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace pelcora {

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
    // Before the layout of every edit: typing, pasting, dropping.
    connect(document(), &QTextDocument::contentsChange, this, [this] { _fit_wrap_mode(toPlainText()); });
}

namespace {

// Texts shorter than this lay out in moments in either wrap mode.
constexpr qsizetype LONG_TEXT = 20000;

}  // namespace

bool NVTextEdit::no_word_boundaries(const QString& text, qsizetype from_length) {
    if (text.size() <= from_length) return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (qsizetype at = breaks.toNextBoundary(); at >= 0 && at < text.size(); at = breaks.toNextBoundary()) {
        // A paragraph's end is no place to wrap within it.
        const QChar before = text.at(at - 1);
        if (before != u'\n' && before != QChar::ParagraphSeparator && before != QChar::LineSeparator) return false;
    }
    return true;
}

void NVTextEdit::_fit_wrap_mode(const QString& text) {
    const auto mode = no_word_boundaries(text, LONG_TEXT) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode) setWordWrapMode(mode);
}

void NVTextEdit::setPlainText(const QString& text) {
    _fit_wrap_mode(text);
    QTextEdit::setPlainText(text);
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

void NVTextEdit::keyPressEvent(QKeyEvent* event) {
    // Esc in a note field must not reach the window, which would close and lose the notes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

}  // namespace pelcora
