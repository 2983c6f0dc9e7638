// Filling of key material that the optimiser cannot remove, for the cipher
// suite's hot paths.
#pragma once

#include <cstddef>
#include <cstring>

namespace qv::cipher_detail {

/// Fills `size` bytes at `data` with `value`. The empty asm statement that
/// follows tells the compiler the memory is read, so the fill survives even
/// right before the object dies; unlike a volatile byte loop it keeps the speed
/// of memset, which matters because SHA-256 wipes its state twice per digest.
inline void WipeFill(void* data, std::size_t size, unsigned char value) noexcept {
    if (size == 0) {
        return; // an empty vector's data() may be null, which memset does not accept
    }
    std::memset(data, value, size);
#if defined(__GNUC__) || defined(__clang__)
    __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

} // namespace qv::cipher_detail
