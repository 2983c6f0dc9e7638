/*
 * Feeds streams and strings to a hash by way of the virtual Update, so a concrete hash supplies
 * just the digest itself. The caller runs Init before and Final after these calls.
 */
#include "core/cipher/TDCP_hash.h"

#include "core/base/SecureWipe.h"

#include <array>
#include <bit>

namespace qv {

TDCP_hash::~TDCP_hash() = default;

std::uint64_t TDCP_hash::UpdateStream(std::istream& Stream, std::uint64_t Size) {
    constexpr std::size_t kChunk = 8192;
    std::array<char, kChunk> buffer{};
    std::uint64_t total = 0;
    while (total < Size) {
        // For a Size of 10000 the requests are 8192 and then 1808 bytes.
        const auto ask =
            static_cast<std::streamsize>(std::min<std::uint64_t>(kChunk, Size - total));
        Stream.read(buffer.data(), ask);
        const auto got = static_cast<std::size_t>(Stream.gcount());
        // A short read is still fed and the loop asks again; only a read of nothing ends it before
        // Size.
        if (got == 0) {
            break;
        }
        Update(buffer.data(), got);
        total += got;
    }
    SecureWipe(buffer.data(), buffer.size());
    return total;
}

void TDCP_hash::UpdateStr(std::string_view Str) {
    Update(Str.data(), Str.size());
}

void TDCP_hash::UpdateStr(std::u16string_view Str) {
    if constexpr (std::endian::native == std::endian::little) {
        // Memory already holds the low byte first, so no copy is needed.
        Update(Str.data(), Str.size() * 2);
    } else {
        // Key texts are hashed as little-endian code units whatever the host.
        std::array<std::uint8_t, 512> bytes{};
        std::size_t pos = 0;
        while (pos < Str.size()) {
            // The buffer takes 256 units: a text of 600 goes out as 256, 256 and 88.
            const std::size_t count = std::min(Str.size() - pos, bytes.size() / 2);
            for (std::size_t i = 0; i < count; ++i) {
                bytes[2 * i] = static_cast<std::uint8_t>(Str[pos + i]);
                bytes[2 * i + 1] = static_cast<std::uint8_t>(Str[pos + i] >> 8);
            }
            Update(bytes.data(), 2 * count);
            pos += count;
        }
        SecureWipe(bytes.data(), bytes.size());
    }
}

} // namespace qv
