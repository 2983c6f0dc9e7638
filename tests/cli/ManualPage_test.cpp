// The manual page is a static file: its effect names and default amounts must be the ones the
// effect list and the settings key table give, as --help prints them.
#include "core/effects/EffectList.h"
#include "support/RunProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

// `text` with every `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// `text` with each line break followed by blanks, and those blanks, read as one blank.
std::string JoinLines(const std::string& text) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' || i + 1 == text.size() || text[i + 1] != ' ') {
            joined += text[i];
            continue;
        }
        joined += ' ';
        while (i + 1 < text.size() && text[i + 1] == ' ') {
            ++i;
        }
    }
    return joined;
}

// The page as running text: lines joined by blanks, roff's "\-" read as "-".
std::string PageText() {
    std::ifstream file(QV_MANUAL_PAGE);
    std::stringstream lines;
    lines << file.rdbuf();
    std::string text = ReplaceAll(lines.str(), "\\-", "-");
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    return text;
}

// The words of lowercase letters and inner hyphens in `text`, in order.
std::vector<std::string> LowercaseNames(const std::string& text) {
    std::vector<std::string> names;
    std::string word;
    const auto flush = [&] {
        while (!word.empty() && word.back() == '-') {
            word.pop_back();
        }
        if (!word.empty()) {
            names.push_back(word);
        }
        word.clear();
    };
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c == '-' && !word.empty())) {
            word += c;
        } else {
            flush();
        }
    }
    flush();
    return names;
}

TEST(ManualPage, NamesTheEffectsAndTheirDefaultsAsTheCommandDoes) {
    const std::string page = PageText();
    const std::string defaults =
        "defaults to the setting's default (" + EffectAmountDefaults() + ")";
    EXPECT_NE(page.find(defaults), std::string::npos) << defaults;
    const std::string help = JoinLines(test::RunProcess(QV_CLI, {"--help"}).Out);
    EXPECT_NE(help.find(defaults), std::string::npos) << help;

    // ".BR sepia ", " purple-haze ... ", " farmville ." between "is one of" and AMOUNT.
    const auto from = page.find("is one of");
    const auto to = page.find(".I AMOUNT", from);
    ASSERT_NE(to, std::string::npos);
    const std::vector<std::string> named =
        LowercaseNames(ReplaceAll(page.substr(from + 9, to - from - 9), ".BR", " "));
    std::vector<std::string> expected;
    for (const TEffectEntry& entry : EffectEntries()) {
        expected.emplace_back(entry.CliName);
    }
    EXPECT_EQ(named, expected);
}

} // namespace
} // namespace qv
