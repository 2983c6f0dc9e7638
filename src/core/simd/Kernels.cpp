/*
 * Pairs row operations with their entries per instruction set, and registers them by name with a
 * probe that exercises them. A probe makes its input from a size and a seed, runs the entry that
 * For() picks for the given set, and returns the output as bytes. The input does not depend on the
 * set, so the results of two sets can be compared byte for byte.
 */
#include "core/simd/Kernels.h"

#include "core/simd/Registry.h"

#include <cstring>
#include <random>

namespace qv::simd {

// clang-format off
//                                          portable                 AVX2                 AVX-512
const TKernel<TExpandRow24> kExpandRow24{{  &portable::ExpandRow24,  &avx2::ExpandRow24,  nullptr}};
// The null third column makes For(TIsa::Avx512) step down to the AVX2 entry, while
// Has(TIsa::Avx512) is false.
const TKernel<TReplicateRow> kReplicateRow{{&portable::ReplicateRow, &avx2::ReplicateRow, nullptr}};
const TKernel<TAverageTintRow> kAverageTintRow{{&portable::AverageTintRow, &avx2::AverageTintRow, nullptr}};
const TKernel<TPixelRow> kFlaxenRow{{               &portable::FlaxenRow,       &avx2::FlaxenRow,       nullptr}};
const TKernel<TPixelRow> kGoldRow{{                 &portable::GoldRow,         &avx2::GoldRow,         nullptr}};
const TKernel<TPixelRow> kWeightedGreyRow{{         &portable::WeightedGreyRow, &avx2::WeightedGreyRow, nullptr}};
const TKernel<TThresholdRow> kThresholdRow{{        &portable::ThresholdRow,    &avx2::ThresholdRow,    nullptr}};
// clang-format on

namespace {

template <typename T>
std::vector<std::uint8_t> BytesOf(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), values.data(), bytes.size());
    }
    return bytes;
}

std::vector<std::uint8_t> ProbeExpandRow24(TIsa isa, std::size_t size, std::uint32_t seed) {
    // Exactly the row's bytes, so a read past its end is one past the allocation.
    const std::vector<std::uint8_t> in = ProbeBytes(3 * size, seed);
    std::vector<std::uint32_t> out(size);
    kExpandRow24.For(isa)(in.data(), out.data(), static_cast<int>(size));
    return BytesOf(out);
}

std::vector<std::uint8_t> ProbeReplicateRow(TIsa isa, std::size_t size, std::uint32_t seed) {
    // Enlargements of every factor the seed picks, and shrinkings too.
    const auto width = static_cast<int>(size);
    // The width lies in 1 .. size + 16, and the 16 keeps the divisor above zero for an empty row.
    // With size 10, seed 30 gives 5 source pixels, each doubled, and seed 20 gives 21, some of
    // them skipped.
    const int sourceWidth = 1 + static_cast<int>(seed % (size + 16));
    std::vector<std::uint32_t> source(static_cast<std::size_t>(sourceWidth));
    const std::vector<std::uint8_t> bytes = ProbeBytes(source.size() * 4, seed);
    // The fourth bytes are random too, so an entry that fails to force them to 0xFF shows up.
    std::memcpy(source.data(), bytes.data(), bytes.size());
    std::vector<std::int32_t> columns;
    std::vector<int> runStarts;
    // Fills both index tables, since entries may differ in which they follow: the portable one
    // walks runStarts and ignores columns.
    PlanReplication(sourceWidth, width, columns, runStarts);
    std::vector<std::uint32_t> target(size);
    kReplicateRow.For(isa)(source.data(), sourceWidth, columns.data(), runStarts.data(),
                           target.data(), width);
    return BytesOf(target);
}

/// A row of `size` 24-bit pixels made from `seed`, rewritten in place by `run`.
template <typename Run>
std::vector<std::uint8_t> RowProbe(std::size_t size, std::uint32_t seed, Run run) {
    std::vector<std::uint8_t> row = ProbeBytes(3 * size, seed);
    run(row.data(), size);
    return row;
}

std::vector<std::uint8_t> ProbeAverageTintRow(TIsa isa, std::size_t size, std::uint32_t seed) {
    // Any addend bytes: the sums run past 255 and are clamped.
    const std::uint32_t addend = (seed * 2654435761u) & 0xFFFFFFu;
    return RowProbe(size, seed, [&](std::uint8_t* row, std::size_t n) {
        kAverageTintRow.For(isa)(row, n, addend);
    });
}

// Taking the table as a template argument gives each operation a plain function of its own, whose
// address can be passed as a TProbe.
template <const TKernel<TPixelRow>& Kernel>
std::vector<std::uint8_t> ProbePixelRow(TIsa isa, std::size_t size, std::uint32_t seed) {
    return RowProbe(size, seed, Kernel.For(isa));
}

std::vector<std::uint8_t> ProbeThresholdRow(TIsa isa, std::size_t size, std::uint32_t seed) {
    // Every level from -1 (all light) to 255 (all dark) across the seeds.
    const auto level = static_cast<std::int32_t>(seed % 257) - 1;
    // The six bytes all differ, so swapped channels or swapped colours show in the output.
    const TColorBytes light{0x12, 0xFE, 0x80};
    const TColorBytes dark{0x01, 0x7F, 0xC3};
    return RowProbe(size, seed, [&](std::uint8_t* row, std::size_t n) {
        kThresholdRow.For(isa)(row, n, level, light, dark);
    });
}

// Has() looks at the entry itself, so a set served by a narrower entry is recorded as absent.
template <typename Fn>
TRegisteredKernel Registered(const char* name, const TKernel<Fn>& kernel, TProbe probe) {
    return {name,
            {kernel.Has(TIsa::Portable), kernel.Has(TIsa::Avx2), kernel.Has(TIsa::Avx512)},
            probe};
}

} // namespace

std::span<const TRegisteredKernel> RegisteredKernels() {
    static const std::vector<TRegisteredKernel> kernels{
        Registered("ExpandRow24", kExpandRow24, &ProbeExpandRow24),
        Registered("ReplicateRow", kReplicateRow, &ProbeReplicateRow),
        Registered("AverageTintRow", kAverageTintRow, &ProbeAverageTintRow),
        Registered("FlaxenRow", kFlaxenRow, &ProbePixelRow<kFlaxenRow>),
        Registered("GoldRow", kGoldRow, &ProbePixelRow<kGoldRow>),
        Registered("WeightedGreyRow", kWeightedGreyRow, &ProbePixelRow<kWeightedGreyRow>),
        Registered("ThresholdRow", kThresholdRow, &ProbeThresholdRow),
    };
    return kernels;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes with every library;
// each byte is the low eight bits of one draw.
std::vector<std::uint8_t> ProbeBytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

} // namespace qv::simd
