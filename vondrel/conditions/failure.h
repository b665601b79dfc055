#pragma once
// A failure that carries its description as text, thrown by the network, decoding and location
// steps and turned into row or signal texts by their callers.

#include "text/plain_text.h"

#include <QString>

#include <stdexcept>

namespace vondrel {

// Its description may quote what a server sent, so it is kept free of direction controls
// (kit::text::without_bidi_controls).
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(kit::text::without_bidi_controls(text).toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

}  // namespace vondrel
