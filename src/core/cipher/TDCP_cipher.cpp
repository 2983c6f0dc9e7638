/*
 * Holds what is common to all ciphers: the checks on keying, and text, stream and passphrase
 * operations expressed through the virtual Init, Burn, Encrypt and Decrypt. The Encrypt and
 * Decrypt defined here leave the data alone, so a derived class has to supply the transformation.
 * Strings are transformed in a byte copy and carried as Base64, streams in chunks through a fixed
 * buffer, and InitStr hashes its text to obtain the key. Buffers that held plaintext or key bytes
 * are wiped after use.
 */
#include "core/cipher/TDCP_cipher.h"

#include "core/base/SecureWipe.h"
#include "core/cipher/Base64.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv {

namespace {

/// The little-endian bytes of UTF-16 code units.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view Str) {
    std::vector<std::uint8_t> bytes(Str.size() * 2);
    for (std::size_t i = 0; i < Str.size(); ++i) {
        // Splitting by shifts gives the same bytes on every host: the unit 0x3041 becomes 41 30.
        bytes[2 * i] = static_cast<std::uint8_t>(Str[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(Str[i] >> 8);
    }
    return bytes;
}

} // namespace

TDCP_cipher::~TDCP_cipher() {
    fInitialized = false;
}

void TDCP_cipher::Init(const void* Key, unsigned Size, const void* InitVector) {
    static_cast<void>(Key);
    static_cast<void>(InitVector);
    // Burning precedes the size check, so a refused size also costs the cipher its previous key.
    // The call is virtual and reaches the derived class's own wipe.
    if (fInitialized) {
        Burn();
    }
    // The upper bound is tested before the cast, since a larger value could turn negative as an
    // int and slip under the maximum. With the base's GetMaxKeySize of -1 every size is refused.
    if (Size == 0 || Size % 4 != 0 || Size > 0x7FFFFFFFu ||
        static_cast<int>(Size) > GetMaxKeySize()) {
        throw EDCP_cipher("Invalid key size");
    }
    fInitialized = true;
}

void TDCP_cipher::Burn() {
    fInitialized = false;
}

void TDCP_cipher::Encrypt(const void* Indata, void* Outdata, std::size_t Size) {
    static_cast<void>(Indata);
    static_cast<void>(Outdata);
    static_cast<void>(Size);
}

void TDCP_cipher::Decrypt(const void* Indata, void* Outdata, std::size_t Size) {
    static_cast<void>(Indata);
    static_cast<void>(Outdata);
    static_cast<void>(Size);
}

std::string TDCP_cipher::EncryptString(std::string_view Str) {
    std::vector<std::uint8_t> bytes(Str.begin(), Str.end());
    Encrypt(bytes.data(), bytes.data(), bytes.size());
    std::string text = Base64Encode(bytes.data(), bytes.size());
    SecureWipeObject(bytes);
    return text;
}

std::string TDCP_cipher::DecryptString(std::string_view Str) {
    std::vector<std::uint8_t> bytes = Base64Decode(Str);
    Decrypt(bytes.data(), bytes.data(), bytes.size());
    std::string plain(bytes.begin(), bytes.end());
    SecureWipeObject(bytes);
    return plain;
}

std::u16string TDCP_cipher::EncryptString(std::u16string_view Str) {
    std::vector<std::uint8_t> bytes = Utf16Bytes(Str);
    Encrypt(bytes.data(), bytes.data(), bytes.size());
    const std::string text = Base64Encode(bytes.data(), bytes.size());
    SecureWipeObject(bytes);
    // Base64 text is plain ASCII, so widening each char gives the matching code unit.
    return {text.begin(), text.end()};
}

std::u16string TDCP_cipher::DecryptString(std::u16string_view Str) {
    std::vector<std::uint8_t> bytes = Base64Decode(Str);
    if (bytes.size() % 2 != 0) {
        throw EDCP_cipher("Invalid length of encrypted text");
    }
    Decrypt(bytes.data(), bytes.data(), bytes.size());
    std::u16string plain(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Puts the low byte first, the inverse of Utf16Bytes.
        plain[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    SecureWipeObject(bytes);
    return plain;
}

void TDCP_cipher::InitFromDigest(const TDCP_hashclass& HashType, std::string_view Bytes8,
                                 std::u16string_view Bytes16, bool Utf16) {
    // Done before hashing, so that a failure in the hash cannot leave the old key in force.
    if (fInitialized) {
        Burn();
    }
    std::vector<std::uint8_t> digest;
    try {
        if (HashType.HashSize <= 0 || HashType.Create == nullptr) {
            throw EDCP_cipher("no hash");
        }
        // HashSize is in bits: 256 gives a 32-byte buffer.
        digest.resize(static_cast<std::size_t>(HashType.HashSize) / 8);
        {
            const std::unique_ptr<TDCP_hash> hash = HashType.Create();
            hash->Init();
            if (Utf16) {
                hash->UpdateStr(Bytes16);
            } else {
                hash->UpdateStr(Bytes8);
            }
            hash->Final(digest.data());
        }
        // A digest longer than the largest key contributes only its leading bytes.
        const int bits = std::min(GetMaxKeySize(), HashType.HashSize);
        // A negative maximum is raised to 0, which TDCP_cipher::Init refuses, instead of turning
        // into a huge unsigned size.
        Init(digest.data(), static_cast<unsigned>(std::max(bits, 0)), nullptr);
    } catch (...) {
        // The digest is the key itself, so it is wiped on this path as well as after success.
        SecureWipe(digest.data(), digest.size(), 0xFF);
        throw EDCP_cipher("Unable to allocate sufficient memory for hash digest");
    }
    SecureWipe(digest.data(), digest.size(), 0xFF);
}

void TDCP_cipher::InitStr(std::u16string_view Key, const TDCP_hashclass& HashType) {
    InitFromDigest(HashType, {}, Key, true);
}

void TDCP_cipher::InitStr(std::string_view Key, const TDCP_hashclass& HashType) {
    InitFromDigest(HashType, Key, {}, false);
}

template <bool Encrypting>
std::uint64_t TDCP_cipher::TransformStream(std::istream& InStream, std::ostream& OutStream,
                                           std::uint64_t Size) {
    // 8192 is a multiple of every block size, so chunking never breaks a chain:
    // the result equals one call over all bytes whenever each read delivers what
    // was asked.
    constexpr std::size_t kChunk = 8192;
    std::array<char, kChunk> buffer{};
    std::uint64_t total = 0;
    // Transforms the bytes that actually arrived, not the number asked for. Once the input has
    // ended, further steps read nothing and total stops growing.
    auto step = [&](std::size_t ask) {
        InStream.read(buffer.data(), static_cast<std::streamsize>(ask));
        const auto got = static_cast<std::size_t>(InStream.gcount());
        if constexpr (Encrypting) {
            Encrypt(buffer.data(), buffer.data(), got);
        } else {
            Decrypt(buffer.data(), buffer.data(), got);
        }
        OutStream.write(buffer.data(), static_cast<std::streamsize>(got));
        if (!OutStream) {
            throw EDCP_cipher("Unable to write to the output stream");
        }
        total += got;
    };
    try {
        // A Size of 20000 runs two full chunks and then one of 3616 bytes.
        for (std::uint64_t i = 0; i < Size / kChunk; ++i) {
            step(kChunk);
        }
        if (Size % kChunk != 0) {
            step(static_cast<std::size_t>(Size % kChunk));
        }
    } catch (...) {
        // The buffer may hold plaintext in either direction, so it is cleared before the exception
        // travels on unchanged.
        SecureWipe(buffer.data(), buffer.size());
        throw;
    }
    SecureWipe(buffer.data(), buffer.size());
    return total;
}

std::uint64_t TDCP_cipher::EncryptStream(std::istream& InStream, std::ostream& OutStream,
                                         std::uint64_t Size) {
    return TransformStream<true>(InStream, OutStream, Size);
}

std::uint64_t TDCP_cipher::DecryptStream(std::istream& InStream, std::ostream& OutStream,
                                         std::uint64_t Size) {
    return TransformStream<false>(InStream, OutStream, Size);
}

} // namespace qv
