/*
 * Turns a typed profile or results name into a file name, keeping letters and numbers of any
 * script and six punctuation characters, trimming spaces at both ends and falling back to
 * "profile" when nothing is left. file_name_refusal takes the text _safe_name returns.
 */
#include "file_names.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace pelcora {

namespace {

// Letters and numbers of any script and the six characters - _ . ( ) and space.
bool kept_in_file_name(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return c == U'-' || c == U'_' || c == U'.' || c == U'(' || c == U')' || c == U' ';
    }
}

}  // namespace

QString _safe_name(const QString& name) {
    QString out;
    // Walks code points, not UTF-16 units, so a character beyond the BMP is tested and kept whole
    // rather than as two surrogate halves.
    for (char32_t c : name.toUcs4()) {
        if (kept_in_file_name(c)) out += QString::fromUcs4(&c, 1);
    }
    // Only spaces at the ends go: " (a b) " becomes "(a b)".
    qsizetype start = 0, end = out.size();
    while (start < end && out[start] == u' ') ++start;
    while (end > start && out[end - 1] == u' ') --end;
    out = out.mid(start, end - start);
    return out.isEmpty() ? QStringLiteral("profile") : out;
}

QString file_name_refusal(const QString& cleaned) {
    // An empty text would also pass all_of, but _safe_name never returns one.
    if (std::all_of(cleaned.begin(), cleaned.end(), [](QChar c) { return c == u'.'; }))
        return QStringLiteral("Dots alone make no file name: add a letter or a number.");
    return {};
}

}  // namespace pelcora
