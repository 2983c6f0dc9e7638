/*
 * Turns text into 32-bit integers without exceptions in TryStrToInt, and with one in StrToInt,
 * which wraps it. The parser moves a single index over blanks, sign and prefix, then gathers
 * digits in a 64-bit value and applies the range rule of the base at the end. Blanks are skipped
 * only in front, so a trailing one makes the text invalid unless the caller trims it first.
 */
#include "core/base/StrToInt.h"

#include "core/base/Exception.h"

#include <string>

namespace qv {

int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-" or "0x", is not a number.
    if (i >= text.size()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
        // Testing after every digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;
        }
    }
    if (hex) {
        // Hexadecimal may use all 32 bits; the bit pattern is taken as a signed value.
        auto bits = static_cast<std::uint32_t>(value);
        if (negative) {
            // Unsigned negation wraps by definition: "-$1" becomes $FFFFFFFF, which is returned as
            // -1.
            bits = 0u - bits;
        }
        return static_cast<std::int32_t>(bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) {
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) {
        return *value;
    }
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string_view Trim(std::string_view text) noexcept {
    std::size_t first = 0;
    // Without the unsigned cast, bytes from 0x80 up could be negative and would be trimmed as
    // blanks.
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') {
        --last;
    }
    return text.substr(first, last - first);
}

} // namespace qv
