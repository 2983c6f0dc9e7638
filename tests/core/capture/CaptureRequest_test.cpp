/*
 * Checks the two forms of a capture request: the command-line arguments, and the single line of
 * text that CaptureRequestText writes and ParseCaptureRequestText reads. Both parsers answer
 * std::nullopt for anything they do not accept in full. The modes desktop, window and client are
 * the numbers 0, 1 and 2, and a delay runs from 0 to 60.
 */
#include "core/capture/CaptureRequest.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(CaptureRequest, ArgumentsGiveTheModeAndTheDelayOrAreRefused) {
    struct TCase {
        const char* Name = nullptr;
        std::vector<std::string> Arguments;
        std::optional<TCaptureRequest> Expected;
    };
    // The options may come in either order, but the mode is required and may appear only once. A
    // missing delay counts as 0. The huge delay does not fit 32 bits and must be refused, not
    // wrapped into the range.
    const TCase cases[] = {
        {"plain", {"--capture", "desktop"}, TCaptureRequest{0, 0}},
        {"window with a delay", {"--capture", "window", "--delay", "5"}, TCaptureRequest{1, 5}},
        {"delay first", {"--delay", "60", "--capture", "client"}, TCaptureRequest{2, 60}},
        {"delay 0", {"--capture", "client", "--delay", "0"}, TCaptureRequest{2, 0}},
        {"delay above 60", {"--capture", "desktop", "--delay", "61"}, std::nullopt},
        {"negative delay", {"--capture", "desktop", "--delay", "-1"}, std::nullopt},
        {"delay with a unit", {"--capture", "desktop", "--delay", "5s"}, std::nullopt},
        {"empty delay", {"--capture", "desktop", "--delay", ""}, std::nullopt},
        {"huge delay", {"--capture", "desktop", "--delay", "99999999999"}, std::nullopt},
        {"delay without a value", {"--capture", "desktop", "--delay"}, std::nullopt},
        {"delay alone", {"--delay", "5"}, std::nullopt},
        {"unknown mode", {"--capture", "screen"}, std::nullopt},
        {"twice", {"--capture", "desktop", "--capture", "window"}, std::nullopt},
        {"unknown option", {"--capture", "desktop", "--wait", "5"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseCaptureArguments(c.Arguments), c.Expected);
    }
}

TEST(CaptureRequest, TheInstanceTextReadsBackAndKeepsThePlainForm) {
    // A delay of 0 is left out of the text, so the short form stands for no delay.
    EXPECT_EQ(CaptureRequestText({0, 0}), "capture desktop");
    EXPECT_EQ(CaptureRequestText({2, 7}), "capture client delay 7");
    for (int mode = 0; mode < 3; ++mode) {
        // 0 covers the form without a delay, 1 and 60 the ends of the form with one.
        for (const int delay : {0, 1, 60}) {
            const TCaptureRequest request{mode, delay};
            EXPECT_EQ(ParseCaptureRequestText(CaptureRequestText(request)), request);
        }
    }
    // The match is exact: even one trailing blank after the mode is refused.
    for (const char* bad : {"capture", "capture desktop ", "capture desktop delay",
                            "capture desktop delay 61", "capture desktop wait 5", "come forward"}) {
        EXPECT_EQ(ParseCaptureRequestText(bad), std::nullopt) << bad;
    }
}

} // namespace
} // namespace qv
