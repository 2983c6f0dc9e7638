#include "core/app/FileLocations.h"
#include "core/app/TSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

// A program folder that does not exist takes no file, for every user (the superuser too).
class FileLocationsTest : public ::testing::Test {
protected:
    fs::path Root() const { return fs::path(Folder.Path()); }
    fs::path Unwritable() const { return Root() / "missing" / "quorvane"; }
    test::TTempFolder Folder;
};

TEST_F(FileLocationsTest, AWritableProgramFolderKeepsEverythingBesideTheExecutable) {
    const fs::path executable = Root() / "renamed";
    const TFileLocations locations =
        ChooseFileLocations(executable, {Root() / "config", {Root() / "cache"}});
    EXPECT_TRUE(locations.SettingsWritable);
    EXPECT_EQ(locations.SettingsFile, Root() / "renamed.ini");
    EXPECT_EQ(locations.SettingsSource, locations.SettingsFile);
    EXPECT_EQ(locations.WorkingFolder, Root());
    EXPECT_FALSE(fs::exists(Root() / "config")) << "the user's folders are left alone";
}

TEST_F(FileLocationsTest, OtherwiseTheUsersFoldersAreMadePrivateAndUsed) {
    // The cache cannot be made (a file stands where its parent should be): the runtime
    // folder takes the working files.
    SaveSettings(Root() / "blocked", DefaultSettings());
    const TFileLocations locations = ChooseFileLocations(
        Unwritable(), {Root() / "config" / "quorvane",
                       {Root() / "blocked" / "quorvane", Root() / "run" / "quorvane"}});
    EXPECT_TRUE(locations.SettingsWritable);
    EXPECT_EQ(locations.SettingsFile, Root() / "config" / "quorvane" / "quorvane.ini");
    EXPECT_EQ(locations.SettingsSource, locations.SettingsFile);
    EXPECT_EQ(locations.WorkingFolder, Root() / "run" / "quorvane");
#ifndef _WIN32
    // Windows folders carry no mode bits; there the profile folder's access list keeps them
    // private.
    EXPECT_EQ(fs::status(Root() / "config" / "quorvane").permissions() & fs::perms::all,
              fs::perms::owner_all);
#endif
    EXPECT_FALSE(fs::exists(locations.SettingsFile)) << "the file is created at close only";
}

TEST_F(FileLocationsTest, WithNoUsableFolderTheSettingsStayBesideTheExecutable) {
    // No user folders, or only relative ones (which the desktop's rules reject).
    for (const TUserFolders& user :
         {TUserFolders{}, TUserFolders{"config/quorvane", {"cache/quorvane"}}}) {
        const TFileLocations locations = ChooseFileLocations(Unwritable(), user);
        EXPECT_FALSE(locations.SettingsWritable);
        EXPECT_EQ(locations.SettingsFile, Root() / "missing" / "quorvane.ini");
        EXPECT_EQ(locations.WorkingFolder, Root() / "missing");
    }
}

TEST_F(FileLocationsTest, AnInstalledCopyKeepsItsSettingsInTheUsersFolders) {
    // A per-user installation: the program folder is writable, the marker says installed.
    const fs::path program = Root() / "Programs" / "Quorvane";
    fs::create_directories(program);
    std::ofstream(program / kInstalledMarker) << "installed\n";
    ASSERT_TRUE(IsInstalledCopy(program));
    const TUserFolders user{Root() / "Roaming" / "Quorvane", {Root() / "Local" / "Quorvane"}, true};
    const TFileLocations locations = ChooseFileLocations(program / "quorvane.exe", user);
    EXPECT_TRUE(locations.SettingsWritable);
    EXPECT_EQ(locations.SettingsFile, Root() / "Roaming" / "Quorvane" / "quorvane.ini");
    EXPECT_EQ(locations.WorkingFolder, Root() / "Local" / "Quorvane");

    // Where the user's folders cannot be made (a file stands where a parent should be), the
    // writable program folder still takes everything.
    SaveSettings(Root() / "blocked", DefaultSettings());
    const TFileLocations fallback =
        ChooseFileLocations(program / "quorvane.exe", {Root() / "blocked" / "x", {}, true});
    EXPECT_TRUE(fallback.SettingsWritable);
    EXPECT_EQ(fallback.SettingsFile, program / "quorvane.ini");
    EXPECT_EQ(fallback.WorkingFolder, program);
}

TEST_F(FileLocationsTest, OnlyAMarkerFileMakesACopyInstalled) {
    // A portable copy or a build folder has none; a folder of that name is no marker either.
    EXPECT_FALSE(IsInstalledCopy(Root()));
    fs::create_directory(Root() / kInstalledMarker);
    EXPECT_FALSE(IsInstalledCopy(Root()));
    EXPECT_FALSE(IsInstalledCopy(Root() / "missing"));
}

} // namespace
} // namespace qv
