#include "core/base/SecureWipe.h"

namespace qv {

void SecureWipe(void* data, std::size_t size) noexcept {
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
#if defined(__GNUC__) || defined(__clang__)
    // Tell the compiler the memory is observed, so the stores above stay.
    __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

} // namespace qv
