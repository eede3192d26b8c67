#pragma once

#include <functional>

namespace platform {

// Ends the program at once (the internal error report's end). Tests replace the ending with an
// exception they catch; a replacement that returns still ends the program.
[[noreturn]] void fatalExit(int code = 1);
void setFatalExitHandler(std::function<void(int)> handler);

struct FatalExitCalled {
    int code;
};

} // namespace platform
