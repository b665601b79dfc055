#include "plain_text.h"

#include <algorithm>

namespace kit::text {

QString without_bidi_controls(const QString& text) {
    auto is_bidi = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    };
    if (std::none_of(text.begin(), text.end(), is_bidi)) return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!is_bidi(c)) out += c;
    }
    return out;
}

}  // namespace kit::text
