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

// Wider than any screen: a text's natural width is at most this.
constexpr int WIDEST = 1 << 13;

// The most characters a line `width` px wide can show: a letter narrower than half a pixel shows
// as nothing. Only this much of a text is laid out for a line, so a long text from outside costs
// what a short one does.
qsizetype chars_per_line(int width) { return 2 * qsizetype(width) + 64; }

// The start of `text` that makes `n` characters once every kind of line break is '\n' and no run
// of spaces or tabs is longer than `run`; `taken` is how many characters of `text` that took. A
// longer run than a line holds can only hang at a line's end, where it shows as nothing.
QString plain_head(const QString& text, qsizetype n, qsizetype run, qsizetype* taken) {
    QString out;
    out.reserve(std::min(n, text.size()));
    qsizetype spaces = 0;
    qsizetype at = 0;
    for (; at < text.size() && out.size() < n; ++at) {
        QChar c = text[at];
        if (c == QLatin1Char('\r')) {
            if (at + 1 < text.size() && text[at + 1] == QLatin1Char('\n')) ++at;
            c = QLatin1Char('\n');
        } else if (c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator)) {
            c = QLatin1Char('\n');
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (++spaces > run) continue;
        } else {
            spaces = 0;
        }
        out += c;
    }
    *taken = at;
    return out;
}

// The width of `paragraph` on one line, as fit_lines measures it; at most WIDEST. Only as much of
// it is measured as that takes.
qreal one_line_width(const QString& paragraph, const QFont& font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    const qsizetype most = std::min(paragraph.size(), chars_per_line(WIDEST));
    for (qsizetype n = std::min<qsizetype>(most, 256);; n = std::min(most, 2 * n)) {
        QTextLayout layout(paragraph.left(n), font);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(BIG_RECT.width());
        const qreal width = line.naturalTextWidth();
        layout.endLayout();
        if (n == most || width >= WIDEST) return std::min<qreal>(width, WIDEST);
    }
}

// Wraps `plain` (its breaks all '\n') within `width` px, into at most one line more than
// `max_lines`: the lines and where each begins in `plain`.
void wrap_lines(const QString& plain, const QFont& font, int width, int max_lines, QStringList& lines,
                QList<qsizetype>& starts) {
    lines.clear();
    starts.clear();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
}

}  // namespace

int natural_width(const QString& text, const QFont& font, int max_lines) {
    // Measured as fit_lines lays the text out, so a line this wide holds it. Letters take
    // fractions of a pixel: rounding down would leave the text a fraction too wide for its line.
    max_lines = std::max(1, max_lines);
    const qsizetype most = chars_per_line(WIDEST);
    qsizetype taken = 0;
    QStringList paragraphs = plain_head(text, qsizetype(max_lines) * (most + 1), most, &taken).split(QLatin1Char('\n'));
    // Past the last line's start the text shows on that line, its breaks as spaces.
    if (paragraphs.size() > max_lines) {
        const QString rest = paragraphs.mid(max_lines - 1).join(QLatin1Char(' '));
        paragraphs.resize(max_lines - 1);
        paragraphs << rest;
    }
    qreal widest = 0;
    for (const QString& paragraph : std::as_const(paragraphs)) {
        if (!paragraph.isEmpty()) widest = std::max(widest, one_line_width(paragraph, font));
    }
    return int(std::ceil(widest));
}

QStringList fit_lines(const QString& text, const QFont& font, int width, int max_lines, bool* elided,
                      Qt::TextElideMode elide) {
    if (elided) *elided = false;
    max_lines = std::max(1, max_lines);
    width = std::max(1, width);
    if (elide == Qt::ElideNone) elide = Qt::ElideRight;
    // What the lines can hold, and one character more to know whether the text goes on.
    // What the lines can hold, and one character more to know whether the text goes on: as much
    // as letters of half the font's average width fill, and more only where that is not enough.
    const qsizetype per_line = chars_per_line(width);
    const qsizetype most = qsizetype(max_lines) * per_line + 1;
    const qsizetype likely = 2 * qsizetype(width) / std::max(1, QFontMetrics(font).averageCharWidth()) + 16;
    QString plain;
    QStringList lines;
    QList<qsizetype> starts;  // where each line begins in `plain`
    bool goes_on = false;
    for (qsizetype want = std::min(most, qsizetype(max_lines) * likely + 1);; want = std::min(most, 2 * want)) {
        qsizetype taken = 0;
        plain = plain_head(text, want, per_line, &taken);
        goes_on = taken < text.size();
        wrap_lines(plain, font, width, max_lines, lines, starts);
        // Lines before the one past the last end where they would in the whole text.
        if (lines.size() > max_lines || !goes_on || want == most) break;
    }
    for (QString& line : lines) chop_trailing_space(line);
    if (lines.size() <= max_lines && !goes_on) return lines;

    // The last line holds the rest of the text, its breaks as spaces. Of a text that goes on past
    // what was laid out it keeps the start, and the text's own end, around an ellipsis.
    const qsizetype last = std::min<qsizetype>(lines.size(), max_lines) - 1;
    QString rest = plain.mid(starts[last]);
    lines.resize(last);
    if (goes_on) {
        const QString start = elide == Qt::ElideLeft ? QString() : rest.left(per_line);
        const QString tail = elide == Qt::ElideRight ? QString() : with_plain_breaks(text.right(per_line));
        rest = start + QChar(0x2026) + tail;
    }
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    lines << QFontMetrics(font).elidedText(rest, elide, width);
    // The rest may still fit once its breaks are spaces: then all of the text shows.
    if (elided) *elided = goes_on || lines.back() != rest;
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
    if (_natural_text != text() || _natural_font != font_key || _natural_lines != _max_lines) {
        _natural = natural_width(text(), font(), _max_lines);
        _natural_text = text();
        _natural_font = font_key;
        _natural_lines = _max_lines;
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

bool FittedLabel::_drawn_by_qlabel() const {
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) return false;
    bool elided = false;
    const QStringList lines = _lines_for(_text_width(width()), &elided);
    return !elided && lines.size() == 1 && lines.front() == text();
}

bool FittedLabel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        if (!toolTip().isEmpty()) break;
        if (is_elided()) QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), full_text_tip(), this);
        else QToolTip::hideText();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
        // QLabel selects in a document of the whole text, laid out whole at the first click: only
        // a text it draws itself (one that fits on one line) is selectable, as it is seen.
        if ((textInteractionFlags() & Qt::TextSelectableByMouse) && !_drawn_by_qlabel()) {
            event->ignore();
            return false;
        }
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void FittedLabel::paintEvent(QPaintEvent* event) {
    // A selectable text that fits is QLabel's own, so selecting it with the mouse shows as usual.
    if (_drawn_by_qlabel()) {
        QLabel::paintEvent(event);
        return;
    }
    const QStringList lines = shown_lines();
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), lines.join(QLatin1Char('\n')), foregroundRole());
}

}  // namespace kit
