/*
 * Runs a table of installed language lists and configured strings through ChooseTextLanguages and
 * compares the joined answers: a setting with text in it wins, trimmed but otherwise in its own
 * order, while a blank one falls back to the installed names, filtered, without duplicates,
 * English first and the rest sorted.
 */
#include "core/text/TextLanguages.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ChooseTextLanguages, EveryInstalledTextLanguageEnglishFirstUnlessTheSettingNamesThem) {
    struct TCase {
        const char* Name = nullptr;
        std::vector<std::string> Installed;
        const char* Configured = nullptr;
        const char* Expected = nullptr;
    };
    // With nothing usable installed the expected answer is still eng, so a caller gets a language
    // name rather than an empty string.
    const TCase cases[] = {
        {"English and orientation", {"eng", "osd"}, "", "eng"},
        {"English first, the rest sorted", {"fra", "deu", "eng", "osd"}, "", "eng+deu+fra"},
        {"without English", {"osd", "spa", "deu"}, "", "deu+spa"},
        {"script models and equations left out",
         {"script/Latin", "equ", "script/Cyrillic", "ukr", "eng"},
         "",
         "eng+ukr"},
        {"nothing that reads text", {"osd"}, "", "eng"},
        {"nothing installed", {}, "", "eng"},
        {"a name listed twice", {"eng", "deu", "eng"}, "", "eng+deu"},
        {"the setting, in its order", {"eng", "deu", "fra"}, "fra+deu", "fra+deu"},
        {"the setting, trimmed", {"eng"}, "  deu+eng \r", "deu+eng"},
        {"a blank setting means all", {"eng", "deu"}, " \t", "eng+deu"},
        {"the setting even when not installed", {"eng"}, "jpn", "jpn"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChooseTextLanguages(c.Installed, c.Configured), c.Expected);
    }
}

} // namespace
} // namespace qv
