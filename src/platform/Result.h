/*
 * Hands a failure back as an ordinary return value, either a value or an Error, so the caller
 * tests ok() before reading one or the other.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace platform {

// Outcome of our own layers: a value or an error code with detail for the log.
struct Error {
    int code = 0;
    QString detail;
};

template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error e) : m_error(std::move(e)) {}
    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The optional is dereferenced unchecked: on a failed result this is undefined behaviour, and
    // so is operator->.
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const Error &error() const { return m_error; }

private:
    std::optional<T> m_value;
    // On success it stays at code 0 with an empty detail, so error() can be read either way.
    Error m_error;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error e) : m_ok(false), m_error(std::move(e)) {}
    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error &error() const { return m_error; }

private:
    bool m_ok = true;
    Error m_error;
};

using Status = Result<void>;

inline Error makeError(int code, const QString &detail) { return Error{code, detail}; }

} // namespace platform
