// The manual page is a static file: its effect names and default amounts must be the ones the
// effect list and the settings key table give, as --help prints them.
#include "core/effects/EffectList.h"
#include "support/RunProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

// The page as running text: lines joined by blanks, roff's "\-" read as "-".
std::string PageText() {
    std::ifstream file(QV_MANUAL_PAGE);
    std::stringstream lines;
    lines << file.rdbuf();
    std::string text = std::regex_replace(lines.str(), std::regex(R"(\\-)"), "-");
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    return text;
}

TEST(ManualPage, NamesTheEffectsAndTheirDefaultsAsTheCommandDoes) {
    const std::string page = PageText();
    const std::string defaults =
        "defaults to the setting's default (" + EffectAmountDefaults() + ")";
    EXPECT_NE(page.find(defaults), std::string::npos) << defaults;
    const std::string help =
        std::regex_replace(test::RunProcess(QV_CLI, {"--help"}).Out, std::regex("\n +"), " ");
    EXPECT_NE(help.find(defaults), std::string::npos) << help;

    // ".BR sepia ", " purple-haze ... ", " farmville ." between "is one of" and AMOUNT.
    const auto from = page.find("is one of");
    const auto to = page.find(".I AMOUNT", from);
    ASSERT_NE(to, std::string::npos);
    std::vector<std::string> named;
    const std::regex name(R"(([a-z][a-z-]*[a-z]))");
    std::string list = page.substr(from + 9, to - from - 9);
    list = std::regex_replace(list, std::regex(R"(\.BR)"), " ");
    for (std::sregex_iterator it(list.begin(), list.end(), name), end; it != end; ++it) {
        named.push_back(it->str());
    }
    std::vector<std::string> expected;
    for (const TEffectEntry& entry : EffectEntries()) {
        expected.emplace_back(entry.CliName);
    }
    EXPECT_EQ(named, expected);
}

} // namespace
} // namespace qv
