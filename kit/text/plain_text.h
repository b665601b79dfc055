#pragma once
// Texts from outside (a server's reply, a pasted line) made safe to show as they read.

#include <QString>

namespace kit::text {

// `text` without the invisible controls that change the direction of what follows them (U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069): it shows as it reads, and never turns the rest of a line
// around. Other invisible marks stay.
QString without_bidi_controls(const QString& text);

}  // namespace kit::text
