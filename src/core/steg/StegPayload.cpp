#include "core/steg/StegPayload.h"

#include "core/base/Exception.h"
#include "core/base/SecureWipe.h"
#include "core/base/SystemServices.h"
#include "core/cipher/TDCP_sha256.h"
#include "core/cipher/TDCP_twofish.h"

#include <algorithm>

namespace qv {

namespace {

using TFileKey = std::array<std::uint8_t, 32>;

TFileKey FileKey(const TSalt& salt, std::u16string_view keyText) {
    TDCP_sha256 hash;
    hash.Init();
    hash.Update(salt.data(), salt.size());
    hash.UpdateStr(keyText);
    TFileKey key{};
    hash.Final(key.data());
    return key;
}

/// Runs Twofish-256 CBC under the file key over `bytes` in place, 256 KiB at a
/// time with a progress report after each, wiping the key afterwards. On an
/// error or a cancel the whole buffer is wiped, so no plaintext outlives it.
template <typename Transform>
void RunFileCipher(const TSalt& salt, std::u16string_view keyText, std::uint8_t* bytes,
                   std::size_t size, const TProgressFn& progress, Transform transform) {
    // Whole blocks in every call but the last keep one CBC chain across the calls.
    constexpr std::size_t kChunk = std::size_t{1} << 18;
    TFileKey key = FileKey(salt, keyText);
    TDCP_twofish cipher;
    try {
        cipher.Init(key.data(), 256, nullptr);
        SecureWipeObject(key);
        for (std::size_t done = 0; done < size;) {
            const std::size_t part = std::min(kChunk, size - done);
            transform(cipher, bytes + done, part);
            done += part;
            ReportProgress(progress, static_cast<double>(done) / static_cast<double>(size));
        }
    } catch (...) {
        SecureWipeObject(key);
        SecureWipe(bytes, size);
        if (cipher.Initialized()) {
            cipher.Burn();
        }
        throw;
    }
    cipher.Burn();
}

} // namespace

std::u16string PrivateKeyOf(std::u16string_view publicKey) {
    TDCP_twofish cipher;
    cipher.InitStr(publicKey, HashClass<TDCP_sha256>());
    std::u16string privateKey = cipher.EncryptString(publicKey);
    cipher.Burn();
    return privateKey;
}

TSalt DrawSalt() {
    // The kernel's source through the platform layer: a library generator may take its bytes
    // from the processor's instruction alone.
    TSalt salt{};
    try {
        SystemServices().RandomBytes(salt);
    } catch (const std::exception& error) {
        throw Exception(std::string("The system's random source cannot be read: ") + error.what());
    }
    return salt;
}

std::vector<std::uint8_t> EncryptPayload(std::span<const std::uint8_t> file,
                                         std::u16string_view keyText, const TSalt& salt,
                                         const TProgressFn& progress) {
    std::vector<std::uint8_t> payload(SaltSize + file.size());
    std::copy(salt.begin(), salt.end(), payload.begin());
    std::copy(file.begin(), file.end(), payload.begin() + SaltSize);
    RunFileCipher(salt, keyText, payload.data() + SaltSize, file.size(), progress,
                  [](TDCP_twofish& cipher, std::uint8_t* bytes, std::size_t size) {
                      cipher.Encrypt(bytes, bytes, size);
                  });
    return payload;
}

std::vector<std::uint8_t> DecryptPayload(std::span<const std::uint8_t> payload,
                                         std::u16string_view keyText, const TProgressFn& progress) {
    if (payload.size() < SaltSize) {
        throw Exception("The hidden data are shorter than the salt.");
    }
    TSalt salt{};
    std::copy_n(payload.begin(), SaltSize, salt.begin());
    std::vector<std::uint8_t> file(payload.begin() + SaltSize, payload.end());
    RunFileCipher(salt, keyText, file.data(), file.size(), progress,
                  [](TDCP_twofish& cipher, std::uint8_t* bytes, std::size_t size) {
                      cipher.Decrypt(bytes, bytes, size);
                  });
    return file;
}

} // namespace qv
