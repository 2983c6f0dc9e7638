// Reproducible pseudo-random bytes for tests and benchmarks alike; needs nothing but the standard
// library, so the benchmarks, which build without the test framework, share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace qv::test {

/// `size` reproducible pseudo-random bytes (the low byte of each draw of mt19937 seeded `seed`).
inline std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

} // namespace qv::test
