/*
 * Checks how the [Extras] section of a settings text becomes a settings value. Each case parses a
 * whole text and compares the whole result, so a key that wrongly affects another one shows up
 * too.
 */
#include "core/app/ExtraSettings.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ExtraSettings, KeysAreReadHeldInRangeAndDefaultWhenAbsentOrUnreadable) {
    struct TCase {
        const char* Name = nullptr;
        const char* Text = nullptr;
        TExtraSettings Expected;
    };
    // Expected lists the history limit, the milliseconds and the languages. A readable number out
    // of range goes to the nearest bound (100000 to 1000, 1 to 10, -5 to 0), while an unreadable
    // or empty one gives the default.
    const TCase cases[] = {
        {"no section", "[Effects]\r\nsepia_depth=20\r\n", {50, 1000, ""}},
        {"both set", "[Extras]\nhistory_limit=7\ncountdown_second_ms=50\n", {7, 50, ""}},
        {"history off", "[extras]\nHISTORY_LIMIT=0\n", {0, 1000, ""}},
        {"beyond the ranges",
         "[Extras]\nhistory_limit=100000\ncountdown_second_ms=1\n",
         {1000, 10, ""}},
        {"negative", "[Extras]\nhistory_limit=-5\n", {0, 1000, ""}},
        {"not a number", "[Extras]\nhistory_limit=many\ncountdown_second_ms=\n", {50, 1000, ""}},
        {"languages", "[Extras]\nocr_languages=deu+eng\n", {50, 1000, "deu+eng"}},
        {"languages elsewhere", "[Effects]\nocr_languages=deu\n", {50, 1000, ""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseExtraSettings(c.Text), c.Expected);
    }
}

TEST(ExtraSettings, AMissingFileGivesTheDefaults) {
    EXPECT_EQ(LoadExtraSettings("no-such-folder/none.ini"), TExtraSettings{});
}

} // namespace
} // namespace qv
