#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace platform::xlsx {

// Sheet-sized buffers (megabytes) are first written page by page; on a virtual machine each
// small page fault costs tens of microseconds, a large page one fault for 512 of them. Only
// whole large pages inside [data, data + size) are advised, so neighbouring memory is untouched.
inline void adviseLargePages(void *data, std::size_t size)
{
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (std::uintptr_t(data) + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t to = (std::uintptr_t(data) + size) & ~(kLarge - 1);
    if (to > from)
        (void)madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

} // namespace platform::xlsx
