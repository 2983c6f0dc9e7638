/*
 * Checks the settings from the text of an INI file up to the file on disk. Parsing turns text into
 * a settings value with defaults for what is absent or unreadable; saving merges the value into
 * the existing file, keeps foreign lines and either succeeds completely or leaves the file as it
 * was. Further tests cover the folder probe, symbolic links, the refusal of control characters and
 * files that must round-trip byte for byte. Ranges belong to the dialog only: loading and saving
 * do not clamp.
 */
#include "core/app/TIniFile.h"
#include "core/app/TSettings.h"
#include "core/base/Exception.h"
#include "core/base/FileIO.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qv {
namespace {

// Takes the bytes as they are, without newline translation, so the tests can compare \r\n exactly
// on every platform.
std::string ReadText(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(TSettings, DefaultConstructedHoldsTheDocumentedDefaults) {
    const TSettings s;
    EXPECT_EQ(s.sepia_depth, 20);
    EXPECT_EQ(s.purple_depth, 20);
    EXPECT_EQ(s.posterize_amt, 25);
    EXPECT_EQ(s.solarize_amt, 128);
    EXPECT_EQ(s.relief_amt, 80);
    EXPECT_EQ(s.emboss_amt, 0);
    EXPECT_EQ(s.threshold_amt, 120);
    EXPECT_EQ(s.light_color, 16777215);
    EXPECT_EQ(s.dark_color, 2105452);
    EXPECT_FALSE(s.URL_name.empty());
    EXPECT_EQ(s.URL_location.rfind("https://", 0), 0u);
    // A default-constructed value, DefaultSettings() and an empty text must all agree; a default
    // changed in one place only fails here.
    EXPECT_EQ(TSettings{}, DefaultSettings());
    EXPECT_EQ(ParseSettings(""), TSettings{});
}

TEST(SettingKeys, AmountsCarryTheDialogRangesAndNothingElseDoes) {
    // The ranges of the effect settings dialog as the product documents them, by key.
    const std::map<std::string, std::pair<int, int>> ranges = {
        {"sepia_depth", {10, 60}},    {"purple_depth", {10, 60}}, {"posterize_amt", {10, 75}},
        {"solarize_amt", {85, 221}},  {"relief_amt", {55, 180}},  {"emboss_amt", {0, 5}},
        {"threshold_amt", {85, 204}},
    };
    std::map<std::string, std::pair<int, int>> found;
    for (const TSettingKey& key : SettingKeys()) {
        // Keys without bounds are left out, so comparing the two maps catches a missing range, a
        // wrong one and one on a key that should have none.
        if (key.Bounds) {
            found[key.Key] = {key.Bounds->Minimum, key.Bounds->Maximum};
        }
    }
    EXPECT_EQ(found, ranges);
    // The key is looked up by the member itself, so its name and section come from the same table
    // as the bounds.
    EXPECT_EQ(SettingKeyOf(&TSettings::relief_amt).Key, std::string("relief_amt"));
    EXPECT_EQ(SettingKeyOf(&TSettings::dark_color).Section, std::string("Color"));
}

TEST(ReadIntegerSetting, FollowsTheIntegerReadingRule) {
    struct TCase {
        const char* Text;
        std::int32_t Expected;
    };
    // 20 is the default passed in, so it marks the texts that do not count as numbers. "0x" has no
    // digits after its prefix, and 2147483648 is one more than 32 signed bits hold; it gives the
    // default and is not cut to the largest value. 500 and -3 pass, as no range applies here.
    const TCase cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"abc", 20},        {"", 20},  {"500", 500},
        {"-3", -3},   {"0x", 20},   {"0", 0},    {"2147483648", 20}, {" 7", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadIntegerSetting(c.Text, 20), c.Expected) << '"' << c.Text << '"';
    }
}

TEST(ParseSettings, ReadsKeysCaseInsensitivelyAndDefaultsTheRest) {
    // The text mixes line ends: \r\n, \n and a lone \r after abc, which must end that line or
    // [Color] would not be seen as a section. Blanks around the equals sign and quotes around the
    // value are dropped.
    const TSettings s = ParseSettings("[effects]\r\nSEPIA_DEPTH = 0x1F\nemboss_amt=abc\r"
                                      "[Color]\nlight_color=255\n[Hosting]\nURL_name=\"Pics\"\n");
    EXPECT_EQ(s.sepia_depth, 31);
    // abc is no number, so this is the default of 0 and not a value that was read.
    EXPECT_EQ(s.emboss_amt, 0);
    EXPECT_EQ(s.light_color, 255);
    EXPECT_EQ(s.URL_name, "Pics");
    EXPECT_EQ(s.URL_location, DefaultSettings().URL_location);
    EXPECT_EQ(s.purple_depth, 20);
}

TEST(ParseSettings, CutsTextsAt2047Characters) {
    // An overlong text is cut, not refused: the first 2047 of the 3000 characters stay.
    const TSettings s = ParseSettings("[Hosting]\nURL_location=" + std::string(3000, 'a') + "\n");
    EXPECT_EQ(s.URL_location.size(), 2047u);
}

TEST(SaveSettings, WritesAllElevenKeysInOrderIntoANewFile) {
    test::TTempFolder folder;
    const std::string path = folder.File("quorvane.ini");
    SaveSettings(path, DefaultSettings());
    const std::string text = ReadText(path);
    // Searched as one block, so the order of the keys, the line ends and the lack of anything
    // between the two sections are all checked together.
    EXPECT_NE(text.find("[Effects]\r\nsepia_depth=20\r\npurple_depth=20\r\nposterize_amt=25\r\n"
                        "solarize_amt=128\r\nrelief_amt=80\r\nemboss_amt=0\r\nthreshold_amt=120\r\n"
                        "[Color]\r\nlight_color=16777215\r\ndark_color=2105452\r\n"),
              std::string::npos)
        << text;
    // rfind with position 0 can match only at the very start, so this is a prefix test: [Hosting]
    // has to come first.
    EXPECT_EQ(text.rfind("[Hosting]\r\nURL_name=", 0), 0u);
    EXPECT_EQ(LoadSettings(path), DefaultSettings());
}

TEST(SaveSettings, KeepsOtherSectionsKeysAndComments) {
    test::TTempFolder folder;
    const std::string path = folder.File("quorvane.ini");
    const std::string before = "; kept\n[Mine]\nx=1\n[Effects]\nsepia_depth=500\nextra=yes\n";
    WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(before.data()), before.size()));
    TSettings settings = LoadSettings(path);
    EXPECT_EQ(settings.sepia_depth, 500); // not clamped
    settings.sepia_depth = 42;
    SaveSettings(path, settings);
    const std::string text = ReadText(path);
    // Only the start is compared, as whatever the save adds comes after it. The changed key keeps
    // its place, and the line ends become \r\n throughout.
    EXPECT_EQ(
        text.rfind("; kept\r\n[Mine]\r\nx=1\r\n[Effects]\r\nsepia_depth=42\r\nextra=yes\r\n", 0),
        0u)
        << text;
    EXPECT_EQ(LoadSettings(path), settings);
}

TEST(SaveSettings, AnUnwritableFolderThrowsAndLeavesTheFileAlone) {
    test::TTempFolder folder;
    const std::string path = folder.File("quorvane.ini");
    SaveSettings(path, DefaultSettings());
    const std::string before = ReadText(path);
    // Takes write permission from the folder and not from the file, so the test depends on saving
    // needing to create something in that folder.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_exec);
    // Permissions do not hold back the superuser, so the probe decides whether the test can say
    // anything at all.
    if (FolderIsWritable(folder.Path())) {
        GTEST_SKIP() << "permissions do not bind this user (the superuser)";
    }
    TSettings changed = DefaultSettings();
    changed.sepia_depth = 1;
    EXPECT_THROW(SaveSettings(path, changed), EFileError);
    EXPECT_EQ(ReadText(path), before);
}

TEST(SettingsPathFor, FollowsTheExecutableName) {
    EXPECT_EQ(SettingsPathFor("/opt/q/quorvane"), std::filesystem::path("/opt/q/quorvane.ini"));
    // The extension is replaced, not appended: renamed.exe gives renamed.ini and not
    // renamed.exe.ini.
    EXPECT_EQ(SettingsPathFor("/opt/q/renamed.exe"), std::filesystem::path("/opt/q/renamed.ini"));
}

TEST(FolderIsWritable, ProbesWithAFileItCreatesAndRemoves) {
    test::TTempFolder folder;
    EXPECT_TRUE(FolderIsWritable(folder.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    // A chk.tmp left behind (a crash during an earlier probe) does not block the settings: the
    // probe takes a name of its own, leaves that file as it was and nothing of its own behind.
    WriteFileAtomically(folder.File("chk.tmp"), std::vector<std::uint8_t>{'k'});
    EXPECT_TRUE(FolderIsWritable(folder.Path()));
    EXPECT_EQ(ReadFileBytes(folder.File("chk.tmp")), std::vector<std::uint8_t>{'k'});
    // The one entry is the chk.tmp written above; a second one would be a probe file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
    // A folder that does not exist gives false, not an exception.
    EXPECT_FALSE(FolderIsWritable(folder.File("missing")));
}

TEST(SaveSettings, WritesThroughASymbolicLinkAndKeepsThePermissions) {
    namespace fs = std::filesystem;
    test::TTempFolder folder;
    fs::create_directory(folder.File("kept"));
    const std::string target = folder.File("kept/real.ini");
    SaveSettings(target, DefaultSettings());
    // Narrower than a new file usually gets, so a save that put a fresh file in place without
    // copying the mode would show below.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // An absolute link, and a relative one to it: both end at the same file.
    std::error_code linkError;
    // With the error code passed in, a system that refuses links leads to a skip instead of an
    // exception.
    fs::create_symlink(target, folder.File("absolute.ini"), linkError);
    if (linkError) {
        GTEST_SKIP() << "this system makes no symbolic links here: " << linkError.message();
    }
    // A relative target counts from the folder of the link, not from the working folder. Saving
    // therefore has to follow two steps: quorvane.ini to absolute.ini to kept/real.ini.
    fs::create_symlink("absolute.ini", folder.File("quorvane.ini"));
    TSettings changed = DefaultSettings();
    changed.sepia_depth = 77;
    SaveSettings(folder.File("quorvane.ini"), changed);

    // Putting the new file at the link's own name would turn the link into a plain file and leave
    // real.ini with the old values.
    EXPECT_TRUE(fs::is_symlink(folder.File("quorvane.ini")));
    EXPECT_TRUE(fs::is_symlink(folder.File("absolute.ini")));
    EXPECT_EQ(LoadSettings(target).sepia_depth, 77);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing else was left in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.File("kept")), fs::directory_iterator()),
              1);
    // The three are the folder kept and the two links; a temporary file would make it four.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 3);

    // A link whose file does not exist yet: the file is created behind it.
    fs::create_symlink("kept/new.ini", folder.File("dangling.ini"));
    // The target does not exist yet, so checking whether the path exists would say no although a
    // link is there. The link still has to be followed.
    SaveSettings(folder.File("dangling.ini"), changed);
    EXPECT_TRUE(fs::is_symlink(folder.File("dangling.ini")));
    EXPECT_EQ(LoadSettings(folder.File("kept/new.ini")).sepia_depth, 77);
}

#ifndef _WIN32
// Only a link the user made is followed: one that another user planted at the settings file's
// name (in a folder both may write) is replaced, and the file it names stays as it was.
TEST(SaveSettings, FollowsNoLinkThatAnotherUserOwns) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a link to another user needs the superuser";
    }
    test::TTempFolder folder;
    const std::string victim = folder.File("victim.ini");
    const std::string before = "[Mine]\r\nkept=1\r\n";
    WriteFileAtomically(
        victim, std::span(reinterpret_cast<const std::uint8_t*>(before.data()), before.size()));
    const std::string link = folder.File("quorvane.ini");
    fs::create_symlink(victim, link);
    // lchown changes the owner of the link itself, while chown would follow it and change the
    // victim file. The test means nothing if this fails, so it stops here.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

    TSettings changed = DefaultSettings();
    changed.sepia_depth = 33;
    SaveSettings(link, changed);
    EXPECT_EQ(ReadText(victim), before);
    // The link has become a plain file holding the new settings: the save succeeds but does not go
    // through the link.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(LoadSettings(link).sepia_depth, 33);
}

// The probe creates its file exclusively: a chk.tmp link, even one naming nothing yet, is never
// written through, and stays.
TEST(FolderIsWritable, NeverCreatesAFileThroughALink) {
    namespace fs = std::filesystem;
    test::TTempFolder folder;
    fs::create_directory(folder.File("elsewhere"));
    fs::create_symlink(folder.File("elsewhere/made.tmp"), folder.File("chk.tmp"));
    EXPECT_TRUE(FolderIsWritable(folder.Path()));
    EXPECT_TRUE(fs::is_symlink(folder.File("chk.tmp")));
    // symlink_status does not follow links, so even a link left at that name would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.File("elsewhere/made.tmp"))));
    EXPECT_TRUE(fs::is_empty(folder.File("elsewhere")));
}
#endif

// A text with a line break would become lines of its own: another key, another section. Every
// control character is refused, with a message naming the key, and nothing is written.
TEST(TIniFile, RefusesAValueWithAControlCharacterAndChangesNothing) {
    const std::string before = "[Hosting]\r\nURL_name=kept\r\n";
    TIniFile ini = TIniFile::Parse(before);
    // The value with a NUL gets its length, 3 + 1 + 3 = 7, because a string built from the bare
    // literal would end at the NUL and hold no control character.
    const std::string values[] = {
        "x\r\n[Effects]\r\nsepia_depth=1",
        "line\nbreak",
        "carriage\rreturn",
        std::string("nul\0cut", 7),
        "tab\there",
        "escape\x1b[0m",
        "delete\x7f",
    };
    for (const std::string& value : values) {
        EXPECT_THROW_MSG(ini.Write("Hosting", "URL_name", value), EInvalidOperation,
                         "The value of URL_name in [Hosting] holds a control character (such as "
                         "a line break) and cannot be written to a settings file.");
        // The section and the key are both new here. The value has to be checked before either is
        // added, or the comparison after the loop would find an empty [New] section.
        EXPECT_THROW(ini.Write("New", "key", value), EInvalidOperation);
    }
    EXPECT_EQ(ini.Text(), before);
    // Text beyond ASCII and every printable character are written as they are.
    ini.Write("Hosting", "URL_name", "Bilder & Fotos \xC3\xBC =;[]\"'");
    // Signs that mean something elsewhere in an INI file, such as the semicolon, equals sign,
    // brackets and quotes, come back unchanged from inside a value.
    EXPECT_EQ(ini.Read("Hosting", "URL_name"), "Bilder & Fotos \xC3\xBC =;[]\"'");
}

TEST(SaveSettings, ARefusedTextLeavesTheFileAsItWas) {
    test::TTempFolder folder;
    const std::string path = folder.File("quorvane.ini");
    TSettings settings = DefaultSettings();
    settings.sepia_depth = 44;
    SaveSettings(path, settings);
    const std::string before = ReadText(path);
    // Written as it stands, this text would add a second sepia_depth of 11 under a section of its
    // own.
    settings.URL_name = "Pics\r\n[Effects]\r\nsepia_depth=11";
    // A valid change made along with the refused one: it must not reach the file either, since a
    // save is all or nothing.
    settings.relief_amt = 99;
    EXPECT_THROW(SaveSettings(path, settings), EInvalidOperation);
    EXPECT_EQ(ReadText(path), before);
    EXPECT_EQ(LoadSettings(path).sepia_depth, 44);
}

// Settings files as users have them (see tests/data/README.md): the values read back, and writing
// them again gives the same bytes, into a new file and over the hand-edited one.
TEST(SaveSettings, RoundTripsFilesWrittenByEarlierVersions) {
    TSettings expected;
    expected.URL_name = "Bilder & Fotos \xC3\xBC"; // ü in UTF-8
    expected.URL_location = "https://example.org/upload?x=1";
    expected.sepia_depth = 45;
    // 300 and the -7 below lie outside the dialog's ranges (10 to 60 and 10 to 75) on purpose:
    // such values must survive loading and saving unclamped.
    expected.purple_depth = 300;
    expected.posterize_amt = -7;
    expected.solarize_amt = 221;
    expected.relief_amt = 55;
    expected.emboss_amt = 5;
    // The largest value that can be read; one more would give the default.
    expected.threshold_amt = 2147483647;
    expected.light_color = 255;
    // Saved in decimal, as 1193046.
    expected.dark_color = 0x123456;
    test::TTempFolder folder;
    for (const char* name : {"settings-new.ini", "settings-kept.ini"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path stored = std::filesystem::path(QV_TEST_DATA) / name;
        const std::string bytes = ReadText(stored.string());
        EXPECT_EQ(LoadSettings(stored), expected);

        const std::string copy = folder.File(name);
        std::filesystem::copy_file(stored, copy);
        // Works on a copy, so the stored file stays as it is. Loading and saving without a change
        // must not alter a single byte, including the parts of the file that are not settings.
        SaveSettings(copy, LoadSettings(copy));
        EXPECT_EQ(ReadText(copy), bytes);
    }
    const std::string fresh = folder.File("fresh.ini");
    SaveSettings(fresh, expected);
    // Only settings-new.ini can be compared with a fresh file, as the hand-edited one holds more
    // than a save writes by itself.
    EXPECT_EQ(ReadText(fresh), ReadText(std::string(QV_TEST_DATA) + "/settings-new.ini"));
}

} // namespace
} // namespace qv
