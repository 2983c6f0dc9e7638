/*
 * Builds the language string: a non-blank setting wins unchecked, otherwise the installed names
 * are filtered, sorted, deduplicated and joined.
 */
#include "core/text/TextLanguages.h"

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

constexpr std::string_view English = "eng";

bool ReadsText(const std::string& name) {
    return !name.empty() && name != "osd" && name != "equ" && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    // For " eng " first is 1 and last is 3, so the length is 3; the view still points into the
    // caller's text.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

std::string ChooseTextLanguages(const std::vector<std::string>& installed,
                                std::string_view configured) {
    if (const std::string_view own = Trimmed(configured); !own.empty()) {
        return std::string(own);
    }
    std::vector<std::string> usable;
    std::copy_if(installed.begin(), installed.end(), std::back_inserter(usable), ReadsText);
    std::sort(usable.begin(), usable.end());
    // Relies on the sort, since unique drops only adjacent duplicates.
    usable.erase(std::unique(usable.begin(), usable.end()), usable.end());
    if (const auto english = std::find(usable.begin(), usable.end(), English);
        english != usable.end()) {
        // Rotating keeps the others sorted: ces, deu, eng becomes eng, ces, deu, where a swap
        // would give eng, deu, ces.
        std::rotate(usable.begin(), english, english + 1);
    }
    if (usable.empty()) {
        return std::string(English);
    }
    std::string joined;
    for (const std::string& name : usable) {
        // ReadsText rejects empty names, so joined is empty only before the first.
        joined += joined.empty() ? name : "+" + name;
    }
    return joined;
}

} // namespace qv
