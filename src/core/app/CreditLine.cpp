/*
 * Separates the formatting codes at the front of a credit line from its text. ParseCreditLine cuts
 * each code it recognises off a view of the line and copies what is left once at the end.
 * ParseColor tells it how many characters a colour took, with 0 for a malformed one.
 */
#include "core/app/CreditLine.h"

#include <charconv>

namespace qv {

namespace {

// Parses "r,g,b;" at the start of `text`; returns the number of characters used, 0 if malformed.
std::size_t ParseColor(std::string_view text, std::array<int, 3>& rgb) {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const char* begin = text.data() + at;
        const char* end = text.data() + text.size();
        int value = -1;
        const auto [next, error] = std::from_chars(begin, end, value);
        // std::from_chars accepts a minus sign, so negative values need their own test.
        if (error != std::errc() || value < 0 || value > 255) {
            return 0;
        }
        at += static_cast<std::size_t>(next - begin);
        const char separator = i < 2 ? ',' : ';';
        if (at >= text.size() || text[at] != separator) {
            return 0;
        }
        ++at;
        rgb[static_cast<std::size_t>(i)] = value;
    }
    // The count includes the closing semicolon: "255,0,10;" gives 9.
    return at;
}

} // namespace

TCreditLine ParseCreditLine(std::string_view line) {
    TCreditLine result;
    // An unknown code or a lone "&" ends the reading and stays in the text: "&bHi &u" gives bold
    // "Hi &u".
    while (line.size() >= 2 && line[0] == '&') {
        if (line[1] == 'b') {
            result.Bold = true;
            line.remove_prefix(2);
        } else if (line[1] == 'u') {
            result.Underline = true;
            line.remove_prefix(2);
        } else if (line[1] == 'c') {
            // Filled apart from the result, so a colour that breaks off halfway does not disturb
            // one set by an earlier code.
            std::array<int, 3> rgb{};
            const std::size_t used = ParseColor(line.substr(2), rgb);
            if (used == 0) {
                break;
            }
            result.Color = rgb;
            line.remove_prefix(2 + used);
        } else {
            break;
        }
    }
    result.Text = std::string(line);
    return result;
}

} // namespace qv
