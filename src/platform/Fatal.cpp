/*
 * Hands the exit code to the installed handler, if there is one, then flushes the open C output
 * streams and ends the process without running destructors or atexit functions.
 */
#include "platform/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
std::function<void(int)> &handlerRef()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void fatalExit(int code)
{
    if (handlerRef())
        handlerRef()(code);
    std::fflush(nullptr);
    std::_Exit(code);
}

void setFatalExitHandler(std::function<void(int)> handler) { handlerRef() = std::move(handler); }

} // namespace platform
