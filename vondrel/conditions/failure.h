#pragma once
// A failure that carries its description as text, thrown by the network, decoding and location
// steps and turned into row or signal texts by their callers.

#include <QString>

#include <algorithm>
#include <stdexcept>

namespace vondrel {

// `text` without the invisible controls that change the direction of what follows them (U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069): a server's text shows as it reads, and never turns the
// rest of a row around.
inline QString without_bidi_controls(const QString& text) {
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

// Its description may quote what a server sent, so it is kept free of direction controls.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(without_bidi_controls(text).toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

}  // namespace vondrel
