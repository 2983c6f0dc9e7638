// The encrypted payload that the encode and decode commands hide, and the keys
// behind it.
//
// Payload layout (a stored format): 8 salt bytes, then the file's N bytes
// encrypted with Twofish-256 in CBC mode, a last partial block being xored with
// the encryption of the chaining value, so the payload is exactly N + 8 bytes.
// There is no length field, padding or tag: a wrong key gives unreadable bytes,
// never an error.
#pragma once

#include "core/base/Progress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::size_t SaltSize = 8;
using TSalt = std::array<std::uint8_t, SaltSize>;

/// The fewest UTF-16 code units a public or private key may have.
inline constexpr std::size_t MinimumKeyLength = 6;

/// True when `key` has at least MinimumKeyLength UTF-16 code units.
[[nodiscard]] inline bool KeyLongEnough(std::u16string_view key) noexcept {
    return key.size() >= MinimumKeyLength;
}

/// The private key that decodes what `publicKey` encodes: Twofish keyed with
/// SHA-256 of the key's UTF-16 bytes (IV = E_K(0)), CFB-8 encryption of those
/// same bytes, as padded Base64 (RFC 4648), 4 * ceil(2 * |publicKey| / 3)
/// characters.
[[nodiscard]] std::u16string PrivateKeyOf(std::u16string_view publicKey);

/// Eight bytes from the kernel's cryptographic random source (the installed
/// system services). Throws Exception when the source cannot be read.
[[nodiscard]] TSalt DrawSalt();

/// The payload of `file` under the key text `keyText` (the private key) and
/// `salt`: the salt, then the file encrypted with K = SHA-256(salt || UTF-16
/// bytes of keyText), IV = E_K(0). `progress` hears of every 256 KiB; when it
/// cancels, EAborted is thrown and nothing of the plaintext is left behind.
[[nodiscard]] std::vector<std::uint8_t> EncryptPayload(std::span<const std::uint8_t> file,
                                                       std::u16string_view keyText,
                                                       const TSalt& salt,
                                                       const TProgressFn& progress = {});

/// The file bytes of `payload` under the key text `keyText`. Throws Exception
/// when the payload is shorter than the salt. A wrong key is not detected.
/// Progress and cancellation as EncryptPayload.
[[nodiscard]] std::vector<std::uint8_t> DecryptPayload(std::span<const std::uint8_t> payload,
                                                       std::u16string_view keyText,
                                                       const TProgressFn& progress = {});

} // namespace qv
