// File URIs handed to other programs and read back from the desktop portal.
#include "platform/linux/FileUri.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::platform {
namespace {

TEST(FileUri, AwkwardNamesComeBackUnchanged) {
    for (const std::string path : {"/tmp/plain.png", "/tmp/a b/c%d#e?f,g.png", "/tmp/Ключ café.bmp",
                                   "/tmp/100%25 literal", "/"}) {
        const std::string uri = FileUri(path);
        EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
        EXPECT_EQ(LocalPathOfUri(uri), path) << uri;
    }
}

TEST(FileUri, OnlyThisMachinesFileAddressesArePaths) {
    EXPECT_EQ(LocalPathOfUri("file:///tmp/x%2Ey%41"), "/tmp/x.yA");
    // A broken escape is kept as it stands rather than guessed at.
    EXPECT_EQ(LocalPathOfUri("file:///tmp/50%"), "/tmp/50%");
    EXPECT_EQ(LocalPathOfUri("file:///tmp/%zz"), "/tmp/%zz");
    for (const char* other :
         {"http://example.org/a.png", "file://server/share/a.png", "file://", "/tmp/a.png", ""}) {
        EXPECT_EQ(LocalPathOfUri(other), "") << other;
    }
}

TEST(FileUri, NulsAndEscapedSlashesAreRefused) {
    using namespace std::string_literals;
    // Read as a path, they would name "/tmp/victim" or "/tmp/a/../victim" instead of what is shown.
    for (const char* uri : {"file:///tmp/victim%00.png", "file:///tmp/victim%00", "file:///%00",
                            "file:///tmp/a%2F..%2Fvictim", "file:///tmp/a%2f..%2fvictim"}) {
        EXPECT_EQ(LocalPathOfUri(uri), "") << uri;
    }
    EXPECT_EQ(LocalPathOfUri("file:///tmp/victim\0.png"s), "");
}

} // namespace
} // namespace qv::platform
