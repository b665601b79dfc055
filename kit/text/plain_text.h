#pragma once
// Texts from outside (a server's reply, a pasted line, a hand-edited file) made safe to show as they
// read.

#include <QString>

namespace kit::text {

// `text` without the invisible controls that change the direction of what follows them (the Unicode
// Bidi_Control characters: U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069): it shows as it
// reads, and never turns the rest of a line around. Other invisible marks stay.
QString without_bidi_controls(const QString& text);

// Whether `c` is a C0 control (U+0000-U+001F), DEL (U+007F) or a C1 control (U+0080-U+009F).
bool is_control(QChar c);

// `text` as one plain line: no direction controls; a line break (CR, LF, CR LF, NEL, U+2028, U+2029)
// or tab becomes one space; every other control character is removed. For a row, a field or a
// status line.
QString plain_line(const QString& text);

// `text` as plain lines: no direction controls; CR LF, a lone CR, NEL, U+2028 and U+2029 become LF;
// LF and tab stay; every other control character is removed. For a multi-line note.
QString plain_lines(const QString& text);

}  // namespace kit::text
