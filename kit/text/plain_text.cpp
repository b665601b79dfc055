#include "plain_text.h"

#include <algorithm>

namespace kit::text {

namespace {

// The characters of the Unicode Bidi_Control property.
bool is_bidi(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A break between lines other than CR and LF: NEL (U+0085), the line separator (U+2028) and the
// paragraph separator (U+2029), the only characters of their kinds.
bool is_other_break(QChar c) {
    return c.unicode() == 0x0085 || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

// What a line break or tab becomes: `keep_lines` keeps LF and tab (a CR or CR LF is one LF), else each
// is one space.
QString plain(const QString& text, bool keep_lines) {
    auto needs_work = [](QChar c) { return is_bidi(c) || is_control(c) || is_other_break(c); };
    if (std::none_of(text.begin(), text.end(), needs_work)) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (is_bidi(c)) continue;
        if (is_other_break(c)) {
            out += keep_lines ? QChar(u'\n') : QChar(u' ');
            continue;
        }
        if (!is_control(c)) {
            out += c;
            continue;
        }
        const char16_t u = c.unicode();
        if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF is one break
        if (u == u'\r' || u == u'\n') {
            out += keep_lines ? QChar(u'\n') : QChar(u' ');
        } else if (u == u'\t') {
            out += keep_lines ? QChar(u'\t') : QChar(u' ');
        }
    }
    return out;
}

}  // namespace

QString without_bidi_controls(const QString& text) {
    if (std::none_of(text.begin(), text.end(), is_bidi)) return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!is_bidi(c)) out += c;
    }
    return out;
}

bool is_control(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

QString plain_line(const QString& text) { return plain(text, false); }

QString plain_lines(const QString& text) { return plain(text, true); }

}  // namespace kit::text
