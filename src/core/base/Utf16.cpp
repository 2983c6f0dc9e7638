/*
 * Converts strictly between UTF-8 and UTF-16, going through one code point at a time. Malformed
 * input in either direction throws EConvertError instead of being replaced or skipped, so no
 * partial result is returned. Code points from 0x10000 up become a surrogate pair in UTF-16 and
 * four bytes in UTF-8. Empty text gives empty text.
 */
#include "core/base/Utf16.h"

#include "core/base/Exception.h"

#include <cstdint>

namespace qv {

namespace {

[[noreturn]] void InvalidUtf8() {
    throw EConvertError("Invalid UTF-8 text");
}

/// Decodes the character starting at text[pos] and advances pos past it.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    // Lead byte -> number of continuation bytes and the smallest value that form
    // may carry (anything smaller is an overlong encoding).
    std::size_t extra = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07u, minimum = 0x10000;
    } else {
        InvalidUtf8();
    }
    // The lead byte is already consumed, so pos is at most the size and the subtraction cannot
    // wrap.
    if (text.size() - pos < extra) {
        InvalidUtf8();
    }
    for (std::size_t i = 0; i < extra; ++i) {
        const auto next = static_cast<std::uint8_t>(text[pos++]);
        if ((next & 0xC0) != 0x80) {
            InvalidUtf8();
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // The bytes C0 80 decode to 0, below the minimum of 0x80, and are refused. Surrogate values
    // are refused too, since they would come out as unpaired UTF-16 units.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        InvalidUtf8();
    }
    return value;
}

// Does not check cp; the caller must have ruled out surrogates and values above 0x10FFFF. For
// example, 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, as no UTF-8 sequence yields more units than it has bytes.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = NextCodePoint(text, pos);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // The 20 bits left are split in two halves: 0x1F600 leaves 0xF600, giving D83D and
            // DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A low surrogate seen here has no high one before it, because a valid pair is consumed
        // whole below.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw EConvertError("Invalid UTF-16 text");
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // At the end of the text, 0 takes the place of the missing unit and fails the range
            // test that follows.
            const char32_t low = i + 1 < text.size() ? text[i + 1] : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                throw EConvertError("Invalid UTF-16 text");
            }
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            // Steps over the low surrogate, which the loop would otherwise meet alone and reject.
            ++i;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace qv
