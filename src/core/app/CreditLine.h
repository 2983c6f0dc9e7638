// The formatting codes a line of the scrolling credits may begin with.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct TCreditLine {
    bool Bold = false;
    bool Underline = false;
    /// Red, green, blue; none means the roll's own text colour.
    std::optional<std::array<int, 3>> Color;
    std::string Text;
};

/// Reads leading codes in any order: "&b" bold, "&u" underlined, "&c" followed by red, green and
/// blue in decimal separated by commas and ended by ";". A malformed colour code is left in the
/// text as it stands.
TCreditLine ParseCreditLine(std::string_view line);

} // namespace qv
