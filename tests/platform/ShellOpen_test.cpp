// Documents, folders and pictures handed to the desktop's openers, with non-ASCII names: the
// openers found on the PATH are recorders, so the test sees the exact bytes each one received.
#include "LaunchRecord.h"
#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::platform::test {
namespace {

class ShellOpenTest : public LaunchTest {
protected:
    ShellOpenTest() {
        fs::create_directories(Bin());
        fs::create_directories(Place());
        std::ofstream(Document()) << "BM";
    }
    fs::path Bin() const { return fs::path(Folder.Path()) / "bin"; }
    fs::path Empty() const { return fs::path(Folder.Path()) / "empty"; }
    fs::path Document() const { return Place() / Utf8Path("Ключ, 100% #1.bmp"); }
    void Opener(const char* name) const { PlaceRecorder(Bin() / name); }

    // Only the recorders are on the PATH, and the desktop declares no editors.
    TScopedVariable Path{"PATH", Bin()};
    TScopedVariable ConfigHome{"XDG_CONFIG_HOME", Empty()};
    TScopedVariable ConfigDirs{"XDG_CONFIG_DIRS", Empty()};
    TScopedVariable DataHome{"XDG_DATA_HOME", Empty()};
    TScopedVariable DataDirs{"XDG_DATA_DIRS", Empty()};
};

TEST_F(ShellOpenTest, ADocumentReachesTheOpenerAsItsOwnBytes) {
    Opener("xdg-open");
    ASSERT_TRUE(ShellOpen(Document()));
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"xdg-open", Document().native()}));
}

// A document with the execute bit (a file from FAT media, or one written over an executable file
// of its name) goes to the opener like any other: opening never runs it.
TEST_F(ShellOpenTest, AnExecutableDocumentIsOpenedNotRun) {
    Opener("xdg-open");
    const fs::path document = Place() / "decrypted_maybe.txt";
    PlaceRecorder(document);
    fs::permissions(document, fs::perms::owner_all);
    ASSERT_TRUE(ShellOpen(document));
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"xdg-open", document.native()}));
}

TEST_F(ShellOpenTest, AnAddressIsTextAndNeverReadAsAnOption) {
    Opener("xdg-open");
    ASSERT_TRUE(OpenAddress("-https://example.org/é"));
    EXPECT_EQ(RecordedArguments(),
              (std::vector<std::string>{"xdg-open", "./-https://example.org/é"}));
}

TEST_F(ShellOpenTest, TheFileManagerIsAskedToSelectTheFileByItsUri) {
    Opener("dbus-send");
    OpenFolderAndSelect(Document());
    const std::vector<std::string> recorded = RecordedArguments();
    ASSERT_FALSE(recorded.empty());
    const std::string uri = "file://" + Folder.Path() +
                            "/%D0%9F%D1%80%D0%BE%D0%B3%D1%80%D0%B0%D0%BC%D0%BC%D1%8B%20caf%C3%A9"
                            "%20%C3%BC/%D0%9A%D0%BB%D1%8E%D1%87%2C%20100%25%20%231.bmp";
    EXPECT_EQ(recorded.at(recorded.size() - 2), "array:string:" + uri);
}

TEST_F(ShellOpenTest, WithoutAFileManagerServiceTheFolderOpensAlone) {
    Opener("xdg-open"); // no dbus-send on the PATH
    OpenFolderAndSelect(Document());
    EXPECT_EQ(RecordedArguments(), (std::vector<std::string>{"xdg-open", Place().native()}));
}

TEST_F(ShellOpenTest, APictureGoesToTheDefaultApplicationWhenNoEditorIsDeclared) {
    Opener("xdg-open");
    OpenInPaintProgram(Document());
    EXPECT_EQ(RecordedArguments(),
              (std::vector<std::string>{(Bin() / "xdg-open").native(), Document().native()}));
}

} // namespace
} // namespace qv::platform::test
