// Linked into programs that carry the zip code themselves (tests, tools): their packages are read
// and written here instead of by the module.
#include "platform/workbook/ZipPackage.h"

extern "C" const platform::xlsx::ZipModuleApi *rudZipModule();

namespace {

const bool kRegistered = [] {
    platform::xlsx::setLinkedZipModule(rudZipModule());
    return true;
}();

} // namespace
