/*
 * Routes Encrypt and Decrypt to the routine of the selected chaining mode and builds the string
 * operations on the CFB-8 pair. Strings are turned into bytes, processed in place and carried as
 * Base64, with the working buffer wiped before a normal return. The mode routines are virtual and
 * empty here, so the actual work happens in the overrides of a derived class.
 */
#include "core/cipher/TDCP_blockcipher.h"

#include "core/base/SecureWipe.h"
#include "core/cipher/Base64.h"

#include <vector>

namespace qv {

void TDCP_blockcipher::Encrypt(const void* Indata, void* Outdata, std::size_t Size) {
    // There is no default branch: a value outside the five modes calls nothing and leaves Outdata
    // unwritten.
    switch (fCipherMode) {
    case cmCBC:
        EncryptCBC(Indata, Outdata, Size);
        break;
    case cmCFB8bit:
        EncryptCFB8bit(Indata, Outdata, Size);
        break;
    case cmCFBblock:
        EncryptCFBblock(Indata, Outdata, Size);
        break;
    case cmOFB:
        EncryptOFB(Indata, Outdata, Size);
        break;
    case cmCTR:
        EncryptCTR(Indata, Outdata, Size);
        break;
    }
}

void TDCP_blockcipher::Decrypt(const void* Indata, void* Outdata, std::size_t Size) {
    switch (fCipherMode) {
    case cmCBC:
        DecryptCBC(Indata, Outdata, Size);
        break;
    case cmCFB8bit:
        DecryptCFB8bit(Indata, Outdata, Size);
        break;
    case cmCFBblock:
        DecryptCFBblock(Indata, Outdata, Size);
        break;
    case cmOFB:
        DecryptOFB(Indata, Outdata, Size);
        break;
    case cmCTR:
        DecryptCTR(Indata, Outdata, Size);
        break;
    }
}

// The string operations use CFB-8 whatever the mode: it needs no padding and
// keeps the length.

std::string TDCP_blockcipher::EncryptString(std::string_view Str) {
    // Works on a copy because the view is read-only and the mode routine writes over its input.
    std::vector<std::uint8_t> bytes(Str.begin(), Str.end());
    EncryptCFB8bit(bytes.data(), bytes.data(), bytes.size());
    std::string text = Base64Encode(bytes.data(), bytes.size());
    SecureWipeObject(bytes);
    return text;
}

std::string TDCP_blockcipher::DecryptString(std::string_view Str) {
    std::vector<std::uint8_t> bytes = Base64Decode(Str);
    // CFB-8 continues from the current chaining value, so strings must be decrypted in the order
    // they were encrypted, starting from the same value.
    DecryptCFB8bit(bytes.data(), bytes.data(), bytes.size());
    // The result has to be copied out before the buffer is wiped.
    std::string plain(bytes.begin(), bytes.end());
    SecureWipeObject(bytes);
    return plain;
}

std::u16string TDCP_blockcipher::EncryptString(std::u16string_view Str) {
    std::vector<std::uint8_t> bytes(Str.size() * 2);
    for (std::size_t i = 0; i < Str.size(); ++i) {
        // Splitting by shifts fixes the byte order whatever the machine: 0x20AC is stored as 0xAC,
        // 0x20.
        bytes[2 * i] = static_cast<std::uint8_t>(Str[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(Str[i] >> 8);
    }
    EncryptCFB8bit(bytes.data(), bytes.data(), bytes.size());
    const std::string text = Base64Encode(bytes.data(), bytes.size());
    SecureWipeObject(bytes);
    // Base64 text is pure ASCII, so each char widens to one UTF-16 unit unchanged.
    return {text.begin(), text.end()};
}

std::u16string TDCP_blockcipher::DecryptString(std::u16string_view Str) {
    std::vector<std::uint8_t> bytes = Base64Decode(Str);
    // Two bytes make one code unit, so an odd count cannot come from the UTF-16 EncryptString.
    // Testing before decryption means a refused text never reaches the mode routine and cannot
    // advance the chaining value.
    if (bytes.size() % 2 != 0) {
        throw EDCP_cipher("Invalid length of encrypted text");
    }
    DecryptCFB8bit(bytes.data(), bytes.data(), bytes.size());
    std::u16string plain(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The shift binds tighter than the OR, so 0xAC, 0x20 gives 0x20AC again.
        plain[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    SecureWipeObject(bytes);
    return plain;
}

// Does nothing and leaves Outdata as it was; a derived cipher supplies the block transformation.
void TDCP_blockcipher::EncryptECB(const void* Indata, void* Outdata) const {
    static_cast<void>(Indata);
    static_cast<void>(Outdata);
}

void TDCP_blockcipher::DecryptECB(const void* Indata, void* Outdata) const {
    static_cast<void>(Indata);
    static_cast<void>(Outdata);
}

// The mode routines of this class are empty: TDCP_blockcipher128 implements
// them for its block size.
#define QV_EMPTY_MODE(Name)                                                                        \
    void TDCP_blockcipher::Name(const void* Indata, void* Outdata, std::size_t Size) {             \
        static_cast<void>(Indata);                                                                 \
        static_cast<void>(Outdata);                                                                \
        static_cast<void>(Size);                                                                   \
    }
// Each line defines one member with an empty body. A derived class must override every mode it
// offers, or Encrypt and Decrypt return without writing Outdata and the string operations pass the
// bytes through unchanged.
QV_EMPTY_MODE(EncryptCBC)
QV_EMPTY_MODE(DecryptCBC)
QV_EMPTY_MODE(EncryptCFB8bit)
QV_EMPTY_MODE(DecryptCFB8bit)
QV_EMPTY_MODE(EncryptCFBblock)
QV_EMPTY_MODE(DecryptCFBblock)
QV_EMPTY_MODE(EncryptOFB)
QV_EMPTY_MODE(DecryptOFB)
QV_EMPTY_MODE(EncryptCTR)
QV_EMPTY_MODE(DecryptCTR)
#undef QV_EMPTY_MODE

} // namespace qv
