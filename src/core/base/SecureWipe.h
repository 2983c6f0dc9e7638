// Clearing of key material that the optimiser cannot remove.
#pragma once

#include <cstddef>

namespace qv {

/// Overwrites `size` bytes at `data` with zeros. Unlike memset before a free, the compiler may
/// not elide it: the stores go through a volatile pointer and a compiler barrier follows.
void SecureWipe(void* data, std::size_t size) noexcept;

/// Wipes an object's bytes in place (for fixed arrays and plain structs of key material).
template <typename T>
void SecureWipeObject(T& object) noexcept {
    SecureWipe(&object, sizeof(T));
}

} // namespace qv
