#pragma once
// A failure that carries its description as text, thrown by the network, decoding and location
// steps and turned into row or signal texts by their callers.

#include "text/plain_text.h"

#include <QString>

#include <stdexcept>

namespace vondrel {

// Its description may quote what a server sent, so it is kept one plain line (kit::text::plain_line):
// no direction or control characters, a line break or tab turned into a space.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(kit::text::plain_line(text).toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

}  // namespace vondrel
