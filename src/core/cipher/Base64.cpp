/*
 * Converts bytes to Base64 text and back through 24-bit groups: three bytes on one side, four
 * 6-bit values on the other. Both public decoders share one template, which differs only in
 * character type, and every rejected text ends in the same EConvertError. The decoder accepts just
 * one spelling for each byte sequence, the one the encoder writes.
 */
#include "core/cipher/Base64.h"

#include "core/base/Exception.h"

#include <array>

namespace qv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Inverts the alphabet at compile time; entries that stay kInvalid mark characters outside it, "="
// among them.
constexpr std::array<std::uint8_t, 128> MakeDecodeTable() {
    std::array<std::uint8_t, 128> table{};
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

constexpr std::array<std::uint8_t, 128> kDecode = MakeDecodeTable();

[[noreturn]] void InvalidText() {
    throw EConvertError("Invalid Base64 text");
}

std::uint32_t SextetOf(char32_t c) {
    // The range test must come first, as the table has 128 entries. A negative char widens to a
    // huge char32_t and is caught here too.
    if (c >= 128 || kDecode[c] == kInvalid) {
        InvalidText();
    }
    return kDecode[c];
}

template <typename TChar>
std::vector<std::uint8_t> Decode(std::basic_string_view<TChar> text) {
    if (text.size() % 4 != 0) {
        InvalidText();
    }
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t pos = 0; pos < text.size(); pos += 4) {
        const bool last = pos + 4 == text.size();
        // "=" may only end the text: "xx==" carries one byte, "xxx=" two.
        std::size_t padding = 0;
        // A "=" anywhere else is not counted as padding and reaches SextetOf, which throws.
        if (last && text[pos + 3] == '=') {
            padding = text[pos + 2] == '=' ? 2 : 1;
        }
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4 - padding; ++i) {
            group = (group << 6) | SextetOf(static_cast<char32_t>(text[pos + i]));
        }
        // Moves a short group to its full 24-bit position: "AQ==" gives 16, shifted by 12 to
        // 0x10000, hence the byte 1. "AR==" gives 0x11000, whose low bits are refused below.
        group <<= 6 * padding;
        // Unused bits of a padded group must be zero, so that every text has one
        // meaning.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            InvalidText();
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) {
            out.push_back(static_cast<std::uint8_t>(group >> 8));
        }
        if (padding < 1) {
            out.push_back(static_cast<std::uint8_t>(group));
        }
    }
    return out;
}

} // namespace

std::string Base64Encode(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t pos = 0;
    for (; pos + 3 <= size; pos += 3) {
        // Bytes 1, 2, 3 form 0x010203, which splits into 0, 16, 8, 3 and gives "AQID".
        const std::uint32_t group =
            std::uint32_t{bytes[pos]} << 16 | std::uint32_t{bytes[pos + 1]} << 8 | bytes[pos + 2];
        out.push_back(kAlphabet[group >> 18]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(kAlphabet[(group >> 6) & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    const std::size_t rest = size - pos;
    if (rest > 0) {
        // Missing bytes count as zero bits, which is what the decoder's check of unused bits
        // relies on.
        std::uint32_t group = std::uint32_t{bytes[pos]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[pos + 1]} << 8;
        }
        out.push_back(kAlphabet[group >> 18]);
        out.push_back(kAlphabet[(group >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    return Decode(text);
}

std::vector<std::uint8_t> Base64Decode(std::u16string_view text) {
    return Decode(text);
}

} // namespace qv
