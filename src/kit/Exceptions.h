#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace kit {

// The last stop of an exception that escapes an event handler, a timer action,
// a menu command or a worker thread. The application installs a handler (which
// accepts the exception and carries on); the exception is always written to
// standard error as well, so that it is not lost.
using UnhandledExceptionHandler = std::function<bool(std::exception_ptr)>;

void setUnhandledExceptionHandler(UnhandledExceptionHandler handler);
void reportUnhandledException(std::exception_ptr error, const char* where);

// A short description of an exception for the log line.
QString describeException(std::exception_ptr error);

// Runs fn and routes anything it throws to reportUnhandledException.
template <typename Fn> void guarded(const char* where, Fn&& fn)
{
    try {
        fn();
    } catch (...) {
        reportUnhandledException(std::current_exception(), where);
    }
}

// The framework's nil-object exception: a control or window was asked for
// where there is none.
class NilObjectException : public std::exception
{
public:
    const char* what() const noexcept override { return "NilObjectException"; }
};

// Raised when a worker thread tries to create a window.
class ThreadAccessingUIException : public std::exception
{
public:
    const char* what() const noexcept override { return "ThreadAccessingUIException"; }
};

} // namespace kit
