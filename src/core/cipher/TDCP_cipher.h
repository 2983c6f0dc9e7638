// The abstract cipher of the cipher suite.
#pragma once

#include "core/cipher/CipherErrors.h"
#include "core/cipher/TDCP_hash.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace qv {

/// An abstract symmetric cipher. A cipher is uninitialised after construction
/// and after Burn; Init or InitStr make it initialised; Encrypt, Decrypt and
/// the stream and string operations move its running state on.
///
/// The first four virtual operations are class-level answers (base: -1, empty,
/// -1, false); concrete ciphers also publish them as static members (ClassId,
/// ...).
class TDCP_cipher {
public:
    /// A new cipher starts uninitialised.
    TDCP_cipher() = default;
    TDCP_cipher(const TDCP_cipher&) = delete;
    TDCP_cipher& operator=(const TDCP_cipher&) = delete;
    /// Wipes the cipher. Derived classes with key material burn it in their own
    /// destructor, because a base destructor can no longer reach their tables.
    virtual ~TDCP_cipher();

    [[nodiscard]] virtual int GetId() const { return -1; }
    [[nodiscard]] virtual std::string GetAlgorithm() const { return {}; }
    /// The largest key in bits.
    [[nodiscard]] virtual int GetMaxKeySize() const { return -1; }
    [[nodiscard]] virtual bool SelfTest() const { return false; }

    /// Sets up the cipher with Size bits of Key (Size a multiple of 4 from 4 to
    /// GetMaxKeySize). InitVector is a block of initial chaining value or null.
    /// Burns an initialised cipher first. Throws EDCP_cipher "Invalid key size"
    /// (the cipher stays uninitialised).
    virtual void Init(const void* Key, unsigned Size, const void* InitVector);
    /// Wipes key material and chaining state; the cipher becomes uninitialised.
    virtual void Burn();
    /// Returns the chaining state to the initial vector.
    virtual void Reset() {}
    /// Encrypts Size bytes from Indata to Outdata (the same buffer is allowed).
    virtual void Encrypt(const void* Indata, void* Outdata, std::size_t Size);
    /// Decrypts Size bytes from Indata to Outdata (the same buffer is allowed).
    virtual void Decrypt(const void* Indata, void* Outdata, std::size_t Size);

    /// Encrypts the bytes of Str with Encrypt and returns them as padded Base64
    /// (RFC 4648).
    virtual std::string EncryptString(std::string_view Str);
    /// The reverse of the 8-bit EncryptString. Throws EConvertError "Invalid
    /// Base64 text".
    virtual std::string DecryptString(std::string_view Str);
    /// Encrypts the UTF-16 code units of Str (little-endian, 2 bytes each) and
    /// returns the Base64 text, one code unit per character.
    virtual std::u16string EncryptString(std::u16string_view Str);
    /// The reverse of the UTF-16 EncryptString. Throws EConvertError "Invalid
    /// Base64 text", or EDCP_cipher "Invalid length of encrypted text" when the
    /// bytes are not whole code units; the chaining state is untouched in both
    /// cases.
    virtual std::u16string DecryptString(std::u16string_view Str);

    /// Keys the cipher with the digest of the UTF-16 text Key (little-endian code
    /// units) under the hash class HashType, using min(GetMaxKeySize, hash size)
    /// bits of it and no IV. Any failure becomes EDCP_cipher "Unable to allocate
    /// sufficient memory for hash digest".
    void InitStr(std::u16string_view Key, const TDCP_hashclass& HashType);
    /// As above for an 8-bit key text (its bytes as they are).
    void InitStr(std::string_view Key, const TDCP_hashclass& HashType);

    /// Reads Size bytes from InStream in chunks of 8192 bytes, encrypts them and
    /// writes them to OutStream; returns the number of bytes read (fewer when the
    /// stream ends early). Throws EDCP_cipher "Unable to write to the output
    /// stream" when writing fails.
    std::uint64_t EncryptStream(std::istream& InStream, std::ostream& OutStream,
                                std::uint64_t Size);
    /// As EncryptStream, decrypting.
    std::uint64_t DecryptStream(std::istream& InStream, std::ostream& OutStream,
                                std::uint64_t Size);

    /// True from Init until Burn.
    [[nodiscard]] bool Initialized() const noexcept { return fInitialized; }

protected:
    bool fInitialized = false;

private:
    template <bool Encrypting>
    std::uint64_t TransformStream(std::istream& InStream, std::ostream& OutStream,
                                  std::uint64_t Size);
    void InitFromDigest(const TDCP_hashclass& HashType, std::string_view Bytes8,
                        std::u16string_view Bytes16, bool Utf16);
};

} // namespace qv
