// Clearing of key material that the optimiser cannot remove: the one wipe primitive of the
// program and the one type that wipes a value when it goes.
#pragma once

#include <cstddef>
#include <cstring>
#include <ranges>
#include <type_traits>

namespace qv {

/// Fills `size` bytes at `data` with `value` (zeros unless a cipher's burn pattern asks for
/// another). Unlike a memset before a free, the compiler may not elide it: an empty asm statement
/// tells it the memory is read afterwards. It keeps the speed of memset, which matters because
/// SHA-256 wipes its state twice per digest. Null `data` is fine when `size` is 0.
inline void SecureWipe(void* data, std::size_t size, unsigned char value = 0) noexcept {
    if (size == 0) {
        return; // an empty vector's data() may be null, which memset does not accept
    }
#if defined(__GNUC__) || defined(__clang__)
    std::memset(data, value, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
#else
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = value;
    }
#endif
}

/// Wipes the elements of a contiguous container (string, vector, array), or the bytes of a
/// plain object of key material.
template <typename T>
void SecureWipeObject(T& object) noexcept {
    if constexpr (std::ranges::contiguous_range<T>) {
        SecureWipe(std::ranges::data(object),
                   std::ranges::size(object) * sizeof(std::ranges::range_value_t<T>));
    } else {
        static_assert(std::is_trivially_copyable_v<T>, "wipe only plain data");
        SecureWipe(&object, sizeof(T));
    }
}

/// Wipes a buffer of plaintext or key material (see SecureWipeObject) when the scope ends,
/// however it ends. The buffer must outlive the guard.
template <typename T>
class TWipeOnExit {
public:
    explicit TWipeOnExit(T& buffer) noexcept
        : fBuffer(buffer) {}
    ~TWipeOnExit() { SecureWipeObject(fBuffer); }
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;

private:
    T& fBuffer;
};

} // namespace qv
