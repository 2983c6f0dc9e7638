// Every vectorised operation of the core, with a probe that runs one of its entries on made-up
// input, so one test compares every entry with the portable one without knowing the operations.
#pragma once

#include "core/simd/Isa.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::simd {

/// Runs the entry for `isa` on input made from `seed` for a problem of `size` elements (pixels
/// of a row, bytes of a block) and returns all it wrote.
using TProbe = std::vector<std::uint8_t> (*)(TIsa isa, std::size_t size, std::uint32_t seed);

struct TRegisteredKernel {
    const char* Name;
    std::array<bool, kIsaCount> Has; ///< which entries the operation has, by TIsa
    TProbe Probe;
};

/// The operations, in no particular order.
[[nodiscard]] std::span<const TRegisteredKernel> RegisteredKernels();

/// Bytes made from `seed`, the same on every run, for probes.
[[nodiscard]] std::vector<std::uint8_t> ProbeBytes(std::size_t count, std::uint32_t seed);

} // namespace qv::simd
