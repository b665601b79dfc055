#include "fitted_label.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Every kind of line break as '\n'.
QString with_plain_breaks(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar c : {QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        out.replace(c, QLatin1Char('\n'));
    return out;
}

void chop_trailing_space(QString& line) {
    qsizetype n = line.size();
    while (n > 0 && line[n - 1].isSpace()) --n;
    line.truncate(n);
}

const QRect BIG_RECT(0, 0, 1 << 20, 1 << 20);

// The tooltip shows at most this much of a text (some 50 lines), and lets runs of this many
// letters without a space break anywhere.
constexpr qsizetype TIP_CHARS = 4000;
constexpr qsizetype LONG_RUN = 24;

}  // namespace

int natural_width(const QString& text, const QFont& font) {
    // Measured as fit_lines lays the text out, so a line this wide holds it. Letters take
    // fractions of a pixel: rounding down would leave the text a fraction too wide for its line.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    qreal widest = 0;
    for (const QString& paragraph : with_plain_breaks(text).split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) continue;
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(BIG_RECT.width());
        widest = std::max(widest, line.naturalTextWidth());
        layout.endLayout();
    }
    return int(std::ceil(widest));
}

QStringList fit_lines(const QString& text, const QFont& font, int width, int max_lines, bool* elided,
                      Qt::TextElideMode elide) {
    if (elided) *elided = false;
    max_lines = std::max(1, max_lines);
    width = std::max(1, width);
    const QString plain = with_plain_breaks(text);

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    QList<qsizetype> starts;  // where each line begins in `plain`
    qsizetype offset = 0;
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            starts << offset;
        } else {
            QTextLayout layout(paragraph, font);
            layout.setTextOption(option);
            layout.beginLayout();
            // One line more than fits is enough to know the text must be cut.
            while (lines.size() <= max_lines) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(width);
                lines << paragraph.mid(line.textStart(), line.textLength());
                starts << offset + line.textStart();
            }
            layout.endLayout();
        }
        offset += paragraph.size() + 1;
        if (lines.size() > max_lines) break;
    }
    for (QString& line : lines) chop_trailing_space(line);
    if (lines.size() <= max_lines) return lines;

    lines.resize(max_lines - 1);
    QString rest = plain.mid(starts[max_lines - 1]);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines << QFontMetrics(font).elidedText(rest, elide == Qt::ElideNone ? Qt::ElideRight : elide, width);
    // The rest may still fit once its breaks are spaces: then all of the text shows.
    if (elided) *elided = lines.back() != rest;
    return lines;
}

FittedLabel::FittedLabel(const QString& text, int max_lines, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    _max_lines = std::max(1, max_lines);
}

void FittedLabel::set_max_lines(int lines) {
    lines = std::max(1, lines);
    if (lines == _max_lines) return;
    _max_lines = lines;
    updateGeometry();
    update();
}

void FittedLabel::set_elide_mode(Qt::TextElideMode mode) {
    if (mode == _elide) return;
    _elide = mode;
    update();
}

void FittedLabel::set_whole_width_limit(int px) {
    px = std::max(0, px);
    if (px == _whole_width_limit) return;
    _whole_width_limit = px;
    updateGeometry();
}

int FittedLabel::_extra_width() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int FittedLabel::_extra_height() const {
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

int FittedLabel::_text_width(int width) const { return std::max(1, width - _extra_width()); }

QStringList FittedLabel::_lines_for(int text_width, bool* elided) const {
    const QString font_key = font().key();
    if (_cached_width != text_width || _cached_max != _max_lines || _cached_elide != _elide ||
        _cached_text != text() || _cached_font != font_key) {
        _cached_lines = fit_lines(text(), font(), text_width, _max_lines, &_cached_elided, _elide);
        _cached_elide = _elide;
        _cached_text = text();
        _cached_font = font_key;
        _cached_width = text_width;
        _cached_max = _max_lines;
    }
    if (elided) *elided = _cached_elided;
    return _cached_lines;
}

int FittedLabel::_height_of(const QStringList& lines) const {
    return fontMetrics().boundingRect(BIG_RECT, Qt::AlignLeft, lines.join(QLatin1Char('\n'))).height();
}

int FittedLabel::height_for_lines(int lines) const {
    return _extra_height() + _height_of(QStringList(std::max(1, lines), QString()));
}

QStringList FittedLabel::shown_lines() const { return _lines_for(_text_width(width()), nullptr); }

bool FittedLabel::is_elided() const {
    bool elided = false;
    _lines_for(_text_width(width()), &elided);
    return elided;
}

QString FittedLabel::full_text_tip() const { return whole_text_tip(text()); }

QString whole_text_tip(const QString& text) {
    // The tooltip takes the font of its widget's style sheet, so it is left to wrap itself, as
    // rich text does; a run of letters too long for a line may break after any of them.
    QString whole = text;
    if (whole.size() > TIP_CHARS) whole = whole.left(TIP_CHARS) + QChar(0x2026);
    QString html;
    qsizetype run = 0;  // length of the run of non-space characters
    for (QChar c : with_plain_breaks(whole)) {
        if (c == QLatin1Char('\n')) {
            html += QStringLiteral("<br>");
            run = 0;
            continue;
        }
        run = c.isSpace() ? 0 : run + 1;
        html += QString(c).toHtmlEscaped();
        if (run >= LONG_RUN) html += QChar(0x200b);  // a zero-width break opportunity
    }
    return QStringLiteral("<p>") + html + QStringLiteral("</p>");
}

QSize FittedLabel::sizeHint() const {
    // The text on as few lines as its own breaks allow; layouts give less when the window has less.
    const QString font_key = font().key();
    if (_natural_text != text() || _natural_font != font_key) {
        _natural = natural_width(text(), font());
        _natural_text = text();
        _natural_font = font_key;
    }
    const int w = _natural + _extra_width();
    return QSize(w, heightForWidth(w));
}

QSize FittedLabel::minimumSizeHint() const {
    int w = _extra_width() + fontMetrics().horizontalAdvance(QChar(0x2026));
    if (_whole_width_limit > 0) w = std::max(w, std::min(sizeHint().width(), _whole_width_limit));
    return QSize(w, _extra_height() + _height_of({QString()}));
}

bool FittedLabel::hasHeightForWidth() const { return _max_lines > 1; }

int FittedLabel::heightForWidth(int width) const {
    return _extra_height() + _height_of(_lines_for(_text_width(width), nullptr));
}

bool FittedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (is_elided()) QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), full_text_tip(), this);
        else QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void FittedLabel::paintEvent(QPaintEvent* event) {
    bool elided = false;
    const QStringList lines = _lines_for(_text_width(width()), &elided);
    // A selectable text that fits is QLabel's own, so selecting it with the mouse shows as usual.
    if ((textInteractionFlags() & Qt::TextSelectableByMouse) && !elided && lines.size() == 1 &&
        lines.front() == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), lines.join(QLatin1Char('\n')), foregroundRole());
}

}  // namespace kit
