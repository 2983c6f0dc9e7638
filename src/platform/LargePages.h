// Picture-sized blocks in large pages where the system offers them: it then maps and clears them
// 2 MiB at a time instead of faulting in every 4 KiB page, which costs a whole-picture command
// more than its work. Header-only, so the command-line program needs no platform library.
#pragma once

#include "core/image/TBitmap.h"

#if defined(__linux__)
#include <cstdint>
#include <sys/mman.h>
#endif

namespace qv::platform {

#if defined(__linux__)
inline void AdviseLargePages(void* memory, std::size_t bytes) noexcept {
    constexpr std::uintptr_t page = 4096;
    // The whole pages inside the block, found by offsets so no integer becomes a pointer.
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t lead = (page - start % page) % page;
    if (bytes <= lead) {
        return;
    }
    const std::uintptr_t length = (bytes - lead) & ~(page - 1);
    if (length > 0) {
        (void)madvise(static_cast<char*>(memory) + lead, length, MADV_HUGEPAGE);
    }
}
#endif

/// Installs the advice for every picture-sized block the core allocates from now on.
inline void UseLargePagesForPictures() noexcept {
#if defined(__linux__)
    SetLargeBlockAdvice(AdviseLargePages);
#endif
}

} // namespace qv::platform
