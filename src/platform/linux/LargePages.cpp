#include "platform/LargePages.h"

#include "core/image/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace qv::platform {

namespace {

void AdviseLargePages(void* memory, std::size_t bytes) noexcept {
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

} // namespace

void UseLargePagesForPictures() noexcept {
    SetLargeBlockAdvice(AdviseLargePages);
}

} // namespace qv::platform
