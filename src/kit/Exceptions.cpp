/*
 * Turns an exception pointer into text, writes it to stderr and then passes the exception to one
 * replaceable program-wide handler.
 */
#include "kit/Exceptions.h"

#include <cstdio>
#include <typeinfo>

namespace kit {

namespace {
UnhandledExceptionHandler& handlerSlot()
{
    // Built on first use, so a handler can be set even during static initialisation.
    static UnhandledExceptionHandler handler;
    return handler;
}
} // namespace

void setUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    handlerSlot() = std::move(handler);
}

QString describeException(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so null skips to the last return.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("%1: %2").arg(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
    return QStringLiteral("no exception");
}

void reportUnhandledException(std::exception_ptr error, const char* where)
{
    std::fprintf(stderr, "Kavrelund: unhandled exception in %s: %s\n", where ? where : "handler",
                 describeException(error).toLocal8Bit().constData());
    std::fflush(stderr);
    if (auto& handler = handlerSlot())
        handler(error);
}

} // namespace kit
