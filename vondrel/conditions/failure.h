#pragma once
// A failure that carries its description as text, thrown by the network, decoding and location
// steps and turned into row or signal texts by their callers.

#include <QString>

#include <stdexcept>

namespace vondrel {

class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

}  // namespace vondrel
