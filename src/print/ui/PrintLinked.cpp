// Linked into programs that carry the printer code themselves (tests, tools): their printers are
// made here instead of by the module.
#include "print/ui/PrinterModule.h"

extern "C" const print::PrintModuleApi *rudPrintModule();

namespace {

const bool kRegistered = [] {
    print::linkedPrintModule = rudPrintModule();
    return true;
}();

} // namespace
