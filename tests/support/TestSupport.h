// Helpers shared by the tests: random bytes, bitmap builders, pixel comparison, exception checks.
#pragma once

#include "core/image/TBitmap.h"
#include "support/RandomBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::test {

/// A bitmap of the given size and format filled with reproducible pseudo-random bytes.
TBitmap RandomBitmap(int width, int height, TPixelFormat format, std::uint32_t seed);

/// Compares two bitmaps and, on a difference, names the first wrong pixel and its coordinates.
::testing::AssertionResult SameBitmap(const TBitmap& expected, const TBitmap& actual);

/// Runs `check` with the widest vector paths the processor has, then, where those are wider than
/// AVX2, with the AVX2 ones; `check` gets the paths' name for its failure messages. The portable
/// paths have a test run of their own (QV_ISA=portable). Each run is noted for the report of
/// the paths the tests ran (VectorPathNotes.h).
void OnEachVectorPath(const std::function<void(const char* paths)>& check);

/// A fresh empty folder below the system's temporary folder, removed when the object dies.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    [[nodiscard]] const std::string& Path() const noexcept { return fPath; }
    [[nodiscard]] std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

} // namespace qv::test

/// Expects `statement` to throw `type` whose what() equals `message` exactly.
#define EXPECT_THROW_MSG(statement, type, message)                                                 \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "expected " #type " with message: " << (message);                     \
        } catch (const type& error_) {                                                             \
            EXPECT_EQ(std::string(error_.what()), std::string(message));                           \
        } catch (const std::exception& other_) {                                                   \
            ADD_FAILURE() << "expected " #type ", got another exception: " << other_.what();       \
        }                                                                                          \
    } while (false)
