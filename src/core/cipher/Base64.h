// Base64 of RFC 4648 section 4: alphabet A-Z a-z 0-9 + /, padding with "=", no
// line breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// Encodes `size` bytes at `data`: each 3 bytes give 4 characters, most
/// significant bits first; a last group of 1 or 2 bytes ends in "==" or "=".
/// The text has 4 * ceil(size / 3) characters.
std::string Base64Encode(const void* data, std::size_t size);

/// Decodes a padded Base64 text. The text must have a length that is a multiple
/// of 4, use only the alphabet, carry "=" only as the last one or two
/// characters, and have zero unused bits in its last group (the form
/// Base64Encode writes). Throws EConvertError "Invalid Base64 text" otherwise.
std::vector<std::uint8_t> Base64Decode(std::string_view text);

/// As Base64Decode, for a text held in UTF-16 code units (any unit above 0x7F
/// is invalid).
std::vector<std::uint8_t> Base64Decode(std::u16string_view text);

} // namespace qv
