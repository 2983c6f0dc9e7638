#include "core/simd/Isa.h"
#include "core/simd/Kernels.h"
#include "core/simd/Registry.h"
#include "support/VectorPathNotes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

namespace qv::simd {
namespace {

// Lengths around every vector width (4, 8, 16, 32 and 64 elements) and a long odd one.
// clang-format off
constexpr std::size_t AwkwardSizes[] = {
    0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 129, 1021,
};
// clang-format on

// Every entry of every registered kernel this processor runs must write what the portable one
// writes, on each size and several inputs.
TEST(RegisteredKernels, EveryEntryMatchesThePortableOne) {
    ASSERT_FALSE(RegisteredKernels().empty());
    for (const TRegisteredKernel& kernel : RegisteredKernels()) {
        ASSERT_TRUE(kernel.Has[0]) << kernel.Name << " has no portable entry";
        for (const TIsa isa : {TIsa::Avx2, TIsa::Avx512}) {
            if (!kernel.Has[static_cast<std::size_t>(isa)] || isa > ProcessorIsa()) {
                continue;
            }
            test::NotePathRun(test::TPathFamily::Simd, IsaName(isa));
            for (const std::size_t size : AwkwardSizes) {
                for (std::uint32_t seed = 1; seed <= 4; ++seed) {
                    const auto seedOfSize = static_cast<std::uint32_t>(size) * 7919u + seed;
                    ASSERT_EQ(kernel.Probe(isa, size, seedOfSize),
                              kernel.Probe(TIsa::Portable, size, seedOfSize))
                        << kernel.Name << " on " << IsaName(isa) << ", " << size
                        << " elements, seed " << seedOfSize;
                }
            }
        }
    }
    test::NotePathsLacking(test::TPathFamily::Simd);
}

TEST(RegisteredKernels, NamesAreUnique) {
    std::set<std::string> names;
    for (const TRegisteredKernel& kernel : RegisteredKernels()) {
        EXPECT_TRUE(names.insert(kernel.Name).second) << kernel.Name << " is registered twice";
    }
}

// A kernel without an entry for a set runs the next narrower one's.
TEST(TKernel, FallsBackToTheNextNarrowerEntry) {
    const TKernel<TExpandRow24> kernel{{&portable::ExpandRow24, &avx2::ExpandRow24, nullptr}};
    EXPECT_EQ(kernel.For(TIsa::Portable), &portable::ExpandRow24);
    EXPECT_EQ(kernel.For(TIsa::Avx2), &avx2::ExpandRow24);
    EXPECT_EQ(kernel.For(TIsa::Avx512), &avx2::ExpandRow24);
}

TEST(LimitIsa, NarrowsTheEntryThatRuns) {
    const TIsa wasLimit = IsaLimit();
    LimitIsa(TIsa::Portable);
    EXPECT_EQ(ActiveIsa(), TIsa::Portable);
    EXPECT_EQ(kExpandRow24.Active(), &portable::ExpandRow24);
    EXPECT_FALSE(UseBmi2());
    EXPECT_FALSE(UseShaNi());
    LimitIsa(TIsa::Avx512);
    EXPECT_LE(ActiveIsa(), ProcessorIsa());
    LimitIsa(wasLimit);
}

struct TRequestCase {
    const char* Value;
    TIsa Processor;
    TIsa Widest;
    const char* Warning; // empty: none
};

// clang-format off
const TRequestCase RequestCases[] = {
    {nullptr,    TIsa::Avx2,     TIsa::Avx512,   ""},
    {"",         TIsa::Avx2,     TIsa::Avx512,   ""},
    {"portable", TIsa::Avx512,   TIsa::Portable, ""},
    {"avx2",     TIsa::Avx512,   TIsa::Avx2,     ""},
    {"avx512",   TIsa::Avx512,   TIsa::Avx512,   ""},
    {"avx512",   TIsa::Avx2,     TIsa::Avx512,
     "QV_ISA=avx512: this processor has no AVX-512; using AVX2"},
    {"AVX2",     TIsa::Avx2,     TIsa::Avx512,
     "QV_ISA=AVX2 is not one of portable, avx2, avx512; using AVX2"},
    {"sse",      TIsa::Portable, TIsa::Avx512,
     "QV_ISA=sse is not one of portable, avx2, avx512; using portable"},
};
// clang-format on

// QV_ISA narrows; a value it does not know, or one the processor cannot run, says so and leaves
// the processor's widest in use (ActiveIsa() never goes beyond the processor).
TEST(ReadIsaRequest, NarrowsOrSaysWhyNot) {
    for (const TRequestCase& c : RequestCases) {
        const TIsaRequest request = ReadIsaRequest(c.Value, c.Processor);
        const std::string value = c.Value == nullptr ? "(unset)" : c.Value;
        EXPECT_EQ(request.Widest, c.Widest) << value;
        EXPECT_EQ(request.Warning, c.Warning) << value;
    }
}

} // namespace
} // namespace qv::simd
