// The screen cast's frame copy against buffer layouts worked out by hand: rows padded, packed,
// bottom-up and wrapped, and every description that would read outside the buffer.
#include "platform/linux/FrameCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qv::platform {
namespace {

constexpr std::uint32_t kWidth = 3;
constexpr std::uint32_t kRowBytes = kWidth * 4;
constexpr std::int32_t kRow = kRowBytes;
constexpr std::uint32_t kHeight = 4;

/// A buffer of `slots` slots of `pitch` bytes, every byte of slot s holding s + 1: a copied row
/// shows which slot it came from, and the gaps between rows hold 0xEE.
std::vector<std::uint8_t> Slots(std::uint32_t slots, std::uint32_t pitch) {
    std::vector<std::uint8_t> memory(std::size_t{slots} * pitch, 0xEE);
    for (std::uint32_t s = 0; s < slots; ++s) {
        for (std::uint32_t i = 0; i < kRowBytes; ++i) {
            memory[std::size_t{s} * pitch + i] = static_cast<std::uint8_t>(s + 1);
        }
    }
    return memory;
}

/// The frame whose rows, top to bottom, are those slots' bytes.
std::vector<std::uint8_t> Rows(const std::vector<std::uint8_t>& slots) {
    std::vector<std::uint8_t> frame;
    for (const std::uint8_t slot : slots) {
        frame.insert(frame.end(), kRowBytes, static_cast<std::uint8_t>(slot + 1));
    }
    return frame;
}

TEST(CopyFrame, RowsComeTopToBottomWhateverTheLayout) {
    struct TCase {
        const char* Name;
        std::uint32_t Slots;
        std::uint32_t Pitch; // bytes from one slot to the next in the buffer
        TChunkFields Chunk;
        std::vector<std::uint8_t> Expected; // the slot of each row, top to bottom
    };
    const std::int32_t padded = kRow + 4;
    // clang-format off
    const TCase cases[] = {
        {"padded rows",               4, padded,    {0,             1, padded,    0}, {0, 1, 2, 3}},
        {"stride 0: packed rows",     4, kRowBytes, {0,             1, 0,         0}, {0, 1, 2, 3}},
        {"from an offset",            6, kRowBytes, {2 * kRowBytes, 1, kRow,      0}, {2, 3, 4, 5}},
        {"bottom-up",                 4, padded,    {3 * padded,    1, -padded,   0}, {3, 2, 1, 0}},
        {"every other row, upwards",  8, kRowBytes, {7 * kRowBytes, 1, -2 * kRow, 0}, {7, 5, 3, 1}},
        {"an offset past the end",    5, kRowBytes, {6 * kRowBytes, 1, kRow,      0}, {1, 2, 3, 4}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint8_t> memory = Slots(c.Slots, c.Pitch);
        std::vector<std::uint8_t> frame;
        ASSERT_TRUE(CopyFrame(memory.data(), static_cast<std::uint32_t>(memory.size()), c.Chunk,
                              kWidth, kHeight, frame));
        EXPECT_EQ(frame, Rows(c.Expected));
    }
}

TEST(CopyFrame, DescriptionsOutsideTheBufferOrWithoutDataAreRefused) {
    constexpr std::int32_t row = kRow;
    const std::uint32_t size = 4 * kRowBytes;
    struct TCase {
        const char* Name = nullptr;
        TChunkFields Chunk{};
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
    };
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    constexpr std::uint32_t tallest = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int32_t corrupt = kChunkCorrupted;
    // clang-format off
    const TCase cases[] = {
        {"no data",                          {0,             0, row,     0},       kWidth, kHeight},
        {"marked corrupted",                 {0,             1, row,     corrupt}, kWidth, kHeight},
        {"a stride shorter than a row",      {0,             1, row - 1, 0},       kWidth, kHeight},
        {"a negative one as short",          {3 * kRowBytes, 1, 1 - row, 0},       kWidth, kHeight},
        {"the last row past the end",        {4,             1, row,     0},       kWidth, kHeight},
        {"a row wider than the buffer",      {0,             1, 0,       0},       size,   1},
        {"bottom-up from too low an offset", {2 * kRowBytes, 1, -row,    0},       kWidth, kHeight},
        {"more rows than the buffer holds",  {0,             1, row,     0},       kWidth, 5},
        {"a product that would overflow",    {0,             1, most,    0},       1,      tallest},
        {"a negative one that would, too",   {size - 4,      1, least,   0},       1,      3},
        {"no width",                         {0,             1, row,     0},       0,      kHeight},
        {"no height",                        {0,             1, row,     0},       kWidth, 0},
    };
    // clang-format on
    const std::vector<std::uint8_t> memory = Slots(4, kRowBytes);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> frame{42};
        EXPECT_FALSE(CopyFrame(memory.data(), size, c.Chunk, c.Width, c.Height, frame));
        EXPECT_EQ(frame, std::vector<std::uint8_t>{42}) << "the previous frame was touched";
    }
    std::vector<std::uint8_t> frame;
    EXPECT_FALSE(CopyFrame(nullptr, size, {0, 1, row, 0}, kWidth, kHeight, frame));
}

} // namespace
} // namespace qv::platform
