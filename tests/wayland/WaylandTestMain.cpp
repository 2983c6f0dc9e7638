// The Wayland tests run inside run-sway-session; "--write-picture PATH" writes the picture that
// session shows first.
#include "KnownPicture.h"
#include "core/image/PictureFile.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-picture") == 0) {
        qv::SavePictureFile(qv::test::KnownPicture(), argv[2], qv::TPictureFormat::Png);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
