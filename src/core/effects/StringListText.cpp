/*
 * Turns the raw bytes of a text file into UTF-8 lines and back into bytes. Reading goes through
 * UTF-32: a byte-order mark, or failing that a trial decode, picks the decoder, then the code
 * points are split at line ends and encoded again one by one. Writing copies the lines or maps
 * them through the same Windows-1252 table that reading uses, searched in reverse. The helpers
 * keep no state between calls.
 */
#include "core/effects/StringListText.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F; the five bytes it leaves undefined map to the C1 controls of the same
// value, as the system's conversion does.
constexpr std::array<char32_t, 32> kCp1252High = {
    // clang-format off
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    // clang-format on
};

/// Decodes UTF-8; a malformed sequence becomes U+FFFD and clears `valid` when given.
std::u32string DecodeUtf8(std::span<const std::uint8_t> bytes, bool* valid = nullptr) {
    std::u32string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = bytes[i];
        int extra = 0;
        char32_t code = 0;
        // The smallest code point that needs this sequence length. A smaller result is an overlong
        // form: E0 80 AF decodes to 0x2F, below 0x800, and is rejected.
        char32_t least = 0;
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only start overlong forms of ASCII. They reach
        // the last branch, as do stray continuation bytes 80..BF and leads from F5 up, which would
        // exceed 0x10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07u;
            least = 0x10000;
        } else {
            text.push_back(kReplacement);
            if (valid != nullptr) {
                *valid = false;
            }
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < bytes.size() && j <= i + static_cast<std::size_t>(extra); ++j) {
            if ((bytes[j] & 0xC0u) != 0x80u) {
                break;
            }
            code = (code << 6) | (bytes[j] & 0x3Fu);
        }
        const bool complete = j == i + 1 + static_cast<std::size_t>(extra);
        // The length and lead checks alone would let through ED A0 80, which gives the surrogate
        // 0xD800, and F4 90 80 80, which gives 0x110000.
        if (!complete || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            // One replacement for the malformed lead and what it had taken so far.
            text.push_back(kReplacement);
            if (valid != nullptr) {
                *valid = false;
            }
            // The byte that broke the sequence is not consumed but read again as a lead, so E2 82
            // 41 gives one U+FFFD and then 'A'.
            i = complete ? j : std::max(j, i + 1);
            continue;
        }
        text.push_back(code);
        i = j;
    }
    return text;
}

// Joins surrogate pairs and turns every unpaired surrogate into U+FFFD, so the result holds only
// code points that AppendUtf8 can encode.
std::u32string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
    std::u32string text;
    const std::size_t units = bytes.size() / 2;
    const auto unitAt = [&](std::size_t k) -> char32_t {
        const unsigned a = bytes[2 * k];
        const unsigned b = bytes[2 * k + 1];
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    for (std::size_t k = 0; k < units; ++k) {
        const char32_t unit = unitAt(k);
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
            const char32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits above the base 0x10000: D83D DE00 gives 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600.
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // After a high surrogate without its partner only that one unit is used up; the next unit
        // is decoded on its own.
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return text;
}

// Does no checking: `code` must be at most 0x10FFFF and no surrogate, which the three decoders
// ensure. For example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::u32string DecodeCp1252(std::span<const std::uint8_t> bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        text.push_back(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80u] : byte);
    }
    return text;
}

// The reverse of DecodeCp1252. Codes 0x80..0x9F must not pass straight through, since those bytes
// mostly mean other characters: 0x20AC is found at index 0 and gives 0x80, while code 0x80 itself
// is not in the table and gives '?'.
std::uint8_t EncodeCp1252(char32_t code) noexcept {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<std::uint8_t>(code);
    }
    for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == code) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return '?';
}

} // namespace

std::vector<std::string> DecodeStringList(std::span<const std::uint8_t> bytes) {
    std::u32string text;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text = DecodeUtf8(bytes.subspan(3));
    } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = DecodeUtf16(bytes.subspan(2), false);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        text = DecodeUtf16(bytes.subspan(2), true);
    } else {
        bool valid = true;
        text = DecodeUtf8(bytes, &valid);
        // One malformed sequence discards the whole UTF-8 result, so the two encodings are never
        // mixed within a text. The bytes 63 61 66 E9 end in an incomplete sequence and are read
        // again as "café".
        if (!valid) {
            text = DecodeCp1252(bytes);
        }
    }
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string line;
        while (i < text.size() && text[i] != U'\r' && text[i] != U'\n') {
            AppendUtf8(line, text[i++]);
        }
        // CR is tested before LF so that the pair counts as one line end. LF CR counts as two and
        // leaves an empty line between them.
        if (i < text.size() && text[i] == U'\r') {
            ++i;
        }
        if (i < text.size() && text[i] == U'\n') {
            ++i;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::uint8_t> EncodeTextLines(std::span<const std::string> lines,
                                          TTextCodePage codePage) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& line : lines) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(line.data());
        if (codePage == TTextCodePage::Utf8) {
            bytes.insert(bytes.end(), data, data + line.size());
        } else {
            // Malformed UTF-8 in a line decodes to U+FFFD, which the table lacks, so it is written
            // as '?' too.
            for (const char32_t code : DecodeUtf8({data, line.size()})) {
                bytes.push_back(EncodeCp1252(code));
            }
        }
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

} // namespace qv
