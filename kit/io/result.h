#pragma once
// What a call at a file or system boundary gives back: its value, or the text that says why it
// failed. Inside the pure layers errors are exceptions of their domain; where a file is read or
// written, a process asked or a setting stored, the caller gets one of these and shows its text.
//
//     kit::Result<QByteArray> read(...);           return bytes;  /  return kit::Error{why};
//     kit::Result<> save(...);                     return {};     /  return kit::Error{why};
//     if (auto r = save(...); !r) show(r.error());

#include <QString>

#include <utility>
#include <variant>

namespace kit {

// The failure side of a Result: the reason, worded for the user, and where a system call failed,
// its errno (0 otherwise), so that a caller can tell a passing failure or say it in its own words.
struct Error {
    QString text;
    int code = 0;
};

template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : _v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : _v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return _v.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T& value() const& { return std::get<0>(_v); }
    T& value() & { return std::get<0>(_v); }
    T&& value() && { return std::get<0>(std::move(_v)); }
    const T* operator->() const { return &value(); }
    const T& operator*() const& { return value(); }
    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

    // Only when !ok().
    const QString& error() const { return std::get<1>(_v).text; }
    int error_code() const { return std::get<1>(_v).code; }
    const Error& failure() const { return std::get<1>(_v); }

private:
    std::variant<T, Error> _v;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : _failed(true), _error(std::move(error)) {}

    bool ok() const { return !_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return _error.text; }
    int error_code() const { return _error.code; }
    const Error& failure() const { return _error; }

private:
    bool _failed = false;
    Error _error;
};

}  // namespace kit
