// The one wipe primitive and its guard: what they clear, and that the guard clears on every way
// out of a scope.
#include "core/base/SecureWipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// Compares the raw bytes of the elements, so a u16string of 46 characters is checked over 92
// bytes. An empty range passes, since all_of is true for no bytes.
template <typename Range>
bool AllBytesAre(const Range& range, unsigned char value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(range.data());
    const std::size_t size = range.size() * sizeof(range[0]);
    return std::all_of(bytes, bytes + size, [value](unsigned char b) { return b == value; });
}

TEST(SecureWipe, FillsExactlyTheGivenBytesWithTheGivenValue) {
    std::array<std::uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    // Clears indexes 2 to 5; the untouched 1, 2 and 7, 8 would reveal a write outside the range.
    SecureWipe(bytes.data() + 2, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{1, 2, 0, 0, 0, 0, 7, 8}));
    SecureWipe(bytes.data(), bytes.size(), 0xFF); // a cipher's burn pattern
    EXPECT_TRUE(AllBytesAre(bytes, 0xFF));
    SecureWipe(nullptr, 0); // what an empty vector's data() may give
}

TEST(SecureWipe, WipesTheElementsOfContainersAndTheBytesOfPlainObjects) {
    // The length puts the characters on the heap, where clearing only the string object's own
    // bytes would not reach them.
    std::u16string text = u"a key text longer than any short-string buffer";
    std::vector<std::uint32_t> words{0xDEADBEEF, 0x01234567};
    struct TKey {
        std::uint64_t Low;
        std::uint64_t High;
    } key{~0ULL, 42};
    SecureWipeObject(text);
    SecureWipeObject(words);
    SecureWipeObject(key);
    EXPECT_EQ(text.size(), 46u) << "the length stays, the characters go";
    EXPECT_TRUE(AllBytesAre(text, 0));
    EXPECT_TRUE(AllBytesAre(words, 0));
    EXPECT_EQ(key.Low, 0u);
    EXPECT_EQ(key.High, 0u);
}

TEST(TWipeOnExit, WipesWhenTheScopeEndsNormallyOrByAnException) {
    std::string plain = "plaintext of a secret file";
    {
        // The guard needs a name: an unnamed temporary would end with its own statement. The text
        // is declared outside the block so that it can be inspected after the guard has gone.
        const TWipeOnExit wipe(plain);
        EXPECT_EQ(plain[0], 'p') << "nothing is wiped while the scope runs";
    }
    EXPECT_TRUE(AllBytesAre(plain, 0));

    // Starts from a non-zero fill, so the zeros at the end can only come from the guard, which
    // runs during unwinding, before the handler is entered.
    std::vector<std::uint8_t> key(32, 0xA5);
    try {
        const TWipeOnExit wipe(key);
        throw std::runtime_error("cancelled");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(AllBytesAre(key, 0));
}

} // namespace
} // namespace qv
