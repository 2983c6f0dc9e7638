// One vectorised operation: its entries for each instruction set, side by side in one table.
#pragma once

#include "core/simd/Isa.h"

#include <array>

namespace qv::simd {

/// The entries of one operation of type `Fn`, indexed by TIsa. Every entry computes the whole
/// result, byte for byte the portable one's; an entry left null is covered by the next narrower
/// one. The portable entry is never null.
template <typename Fn>
struct TKernel {
    std::array<Fn*, kIsaCount> Entries{};

    /// The widest entry not wider than `isa`.
    [[nodiscard]] Fn* For(TIsa isa) const noexcept {
        for (auto i = static_cast<std::size_t>(isa); i > 0; --i) {
            if (Entries[i] != nullptr) {
                return Entries[i];
            }
        }
        return Entries[0];
    }

    /// The entry for the instruction set in use now (ActiveIsa()).
    [[nodiscard]] Fn* Active() const noexcept { return For(ActiveIsa()); }

    [[nodiscard]] bool Has(TIsa isa) const noexcept {
        return Entries[static_cast<std::size_t>(isa)] != nullptr;
    }
};

} // namespace qv::simd
