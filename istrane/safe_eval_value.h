#pragma once
// The values an evaluation yields and the one error every failure reaches the caller as.

#include <QString>

#include <gmpxx.h>

#include <exception>
#include <string>
#include <variant>

namespace istrane {

// An exact integer, an IEEE double, or a truth value (True / False), in that order.
using Value = std::variant<mpz_class, double, bool>;

inline bool is_integer(const Value& v) { return std::holds_alternative<mpz_class>(v); }
inline bool is_real(const Value& v) { return std::holds_alternative<double>(v); }
inline bool is_truth(const Value& v) { return std::holds_alternative<bool>(v); }

// The evaluation error: every failure of preparation, parsing, checking and arithmetic.
// The message is never empty.
class EvalError : public std::exception {
public:
    explicit EvalError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

}  // namespace istrane
