// Which picture editor opens temp_image.bmp, on desktops built in a temporary folder.
#include "platform/linux/PaintProgram.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// Builds a small desktop in a temporary folder: programs in bin, desktop entries and default lists
// in data and config. Lookup points at these folders alone, so the test controls which editors can
// be found.
class PaintProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders come first because writing a file does not create its parent.
        for (const char* folder : {"config", "data/applications", "bin", "pictures"}) {
            fs::create_directories(Root() / folder);
        }
        Lookup.ConfigDirs = {Root() / "config"};
        Lookup.DataDirs = {Root() / "data"};
        Lookup.SearchPath = {Root() / "bin"};
        // The picture carries the execute bit, as on FAT and NTFS media.
        Text("pictures/temp_image.bmp", "BM");
        fs::permissions(Picture(), fs::perms::owner_all);
    }

    fs::path Root() const { return fs::path(Folder.Path()); }
    fs::path Picture() const { return Root() / "pictures" / "temp_image.bmp"; }
    std::string Bin(const char* name) const { return (Root() / "bin" / name).string(); }

    void Text(const std::string& file, const std::string& text) const {
        std::ofstream(Root() / file) << text;
    }
    // The execute bit makes the file count as an installed program; its content is never run here.
    void Program(const char* name) const {
        Text(std::string("bin/") + name, "#!/bin/sh\n");
        fs::permissions(Root() / "bin" / name, fs::perms::owner_all);
    }
    // The action group at the end has an Exec line of its own, which must not replace the entry's.
    void Entry(const char* id, const std::string& exec, const char* categories) const {
        Text(std::string("data/applications/") + id,
             "[Desktop Entry]\nType=Application\nName=Some Editor\nIcon=some\nExec=" + exec +
                 "\nCategories=" + categories + "\n[Desktop Action New]\nExec=other\n");
    }
    // The decoys around the image/bmp default, an added association and a default for another
    // type, must not be chosen.
    void Default(const char* list, const char* ids) const {
        Text(list, std::string("[Added Associations]\nimage/bmp=ignored.desktop;\n"
                               "[Default Applications]\nimage/png=x.desktop\nimage/bmp=") +
                       ids + "\n");
    }
    // Looks everything up anew on each call, so a test can install another program and ask again.
    std::vector<std::string> Command() const { return PaintProgramCommand(Picture(), Lookup); }

    test::TTempFolder Folder;
    TDesktopLookup Lookup;
};

TEST_F(PaintProgramTest, TheUsersDefaultEditorWithItsFieldCodesExpanded) {
    Program("paintit");
    // Installed as a rival: the user's default has to win over a common editor.
    Program("gimp");
    Entry("paintit.desktop", "paintit --new-window \"%c here\" %i %U", "Graphics;RasterGraphics;");
    // The first entry of the list is not installed: the next one is the default.
    Default("config/mimeapps.list", "gone.desktop;paintit.desktop;");
    const std::string uri = "file://" + Picture().string();
    // The quoted "%c here" stays one argument with the entry's name in it, %i becomes the two
    // arguments --icon and some, and %U becomes the file URI.
    EXPECT_EQ(Command(), (std::vector<std::string>{Bin("paintit"), "--new-window",
                                                   "Some Editor here", "--icon", "some", uri}));
}

TEST_F(PaintProgramTest, ADesktopSpecificListComesFirstAndAMissingFileCodeAppendsThePath) {
    Program("paintit");
    Program("drawit");
    Entry("paintit.desktop", "paintit %f", "RasterGraphics");
    Entry("vendor-drawit.desktop", "drawit", "2DGraphics");
    // The dash in an entry's identifier may stand for a folder: vendor-drawit.desktop is found as
    // vendor/drawit.desktop.
    fs::create_directories(Root() / "data/applications/vendor");
    fs::rename(Root() / "data/applications/vendor-drawit.desktop",
               Root() / "data/applications/vendor/drawit.desktop");
    Default("config/mimeapps.list", "paintit.desktop");
    // Read because Lookup.Desktops names xfce; it outranks the plain list, which names paintit.
    Default("config/xfce-mimeapps.list", "vendor-drawit.desktop");
    Lookup.Desktops = {"xfce"};
    // The Exec line of drawit has no field code, so the picture's plain path is added at the end.
    EXPECT_EQ(Command(), (std::vector<std::string>{Bin("drawit"), Picture().string()}));
}

TEST_F(PaintProgramTest, AViewerAsDefaultGivesWayToTheFirstInstalledCommonEditor) {
    Program("viewit");
    // The Viewer category rules the entry out although it also has the graphics categories that
    // editors carry.
    Entry("viewit.desktop", "viewit %F", "Graphics;2DGraphics;RasterGraphics;Viewer;");
    Default("data/applications/mimeapps.list", "viewit.desktop");
    Program("xdg-open");
    Program("krita");
    Program("gimp");
    // With gimp and krita both installed, gimp is chosen; xdg-open is there too but comes after
    // the editors.
    EXPECT_EQ(Command(), (std::vector<std::string>{Bin("gimp"), Picture().string()}));
    // Installed last yet chosen next, so a fixed preference decides, not the order of
    // installation.
    Program("pinta");
    EXPECT_EQ(Command(), (std::vector<std::string>{Bin("pinta"), Picture().string()}));
}

TEST_F(PaintProgramTest, WithoutAnEditorTheDefaultApplicationOpensIt) {
    // A default whose program is missing and a hidden entry count for nothing.
    Program("paintit");
    // No such program exists in bin, so the entry is passed over.
    Entry("gone.desktop", "not-installed %f", "RasterGraphics");
    // The program of this entry is installed, which leaves Hidden=true as the only reason to skip
    // it.
    Text("data/applications/hidden.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n"
                                             "Exec=paintit %f\nCategories=RasterGraphics\n");
    Default("config/mimeapps.list", "gone.desktop;hidden.desktop;");
    EXPECT_TRUE(Command().empty()) << "nothing to start: the picture is never run itself";
    // The last resort: xdg-open gets the plain path once no editor is left.
    Program("xdg-open");
    EXPECT_EQ(Command(), (std::vector<std::string>{Bin("xdg-open"), Picture().string()}));
}

} // namespace
} // namespace qv::platform
