// The platform's integer conversion of a text, used by the settings file and effect scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

/// Converts a text as the platform's integer conversion does: leading blanks skipped, an optional
/// sign, then decimal digits, or "$" / "0x" / "x" followed by hexadecimal digits; nothing may
/// follow. Decimal values must fit in 32 bits; hexadecimal ones may use all 32 bits and wrap
/// ("$FFFFFFFF" is -1). Returns nothing when the text is not such a number.
std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept;

/// The value of a hexadecimal digit (either case), or -1 when `c` is not one.
int HexDigit(char c) noexcept;

/// As TryStrToInt, but throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

/// Removes leading and trailing characters at or below the space (control characters included),
/// as the platform's Trim does.
std::string_view Trim(std::string_view text) noexcept;

} // namespace qv
