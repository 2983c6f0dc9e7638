// The block-cipher base of the cipher suite: a selectable chaining mode.
#pragma once

#include "core/cipher/TDCP_cipher.h"

namespace qv {

/// The chaining modes, in their stored order 0 to 4.
enum TDCP_ciphermode : int {
    cmCBC = 0,      ///< cipher block chaining; a last partial block is one step of CFB
    cmCFB8bit = 1,  ///< cipher feedback with 8-bit feedback (NIST SP 800-38A)
    cmCFBblock = 2, ///< cipher feedback with full-block feedback (NIST SP 800-38A)
    cmOFB = 3,      ///< output feedback (NIST SP 800-38A)
    cmCTR = 4,      ///< counter mode; the counter block is a 128-bit big-endian integer
};

/// A block cipher whose Encrypt and Decrypt run the mode chosen by CipherMode
/// (default cmCBC). The string operations always use CFB-8, whatever the mode.
/// Every operation added here does nothing in this class; TDCP_blockcipher128
/// implements them.
class TDCP_blockcipher : public TDCP_cipher {
public:
    TDCP_blockcipher() = default;
    ~TDCP_blockcipher() override = default;

    using TDCP_cipher::Init;

    /// Runs the mode routine of CipherMode.
    void Encrypt(const void* Indata, void* Outdata, std::size_t Size) override;
    /// Runs the inverse mode routine of CipherMode.
    void Decrypt(const void* Indata, void* Outdata, std::size_t Size) override;

    /// CFB-8 encryption of the string's bytes, continuing from the chaining
    /// value, as Base64.
    std::string EncryptString(std::string_view Str) override;
    /// Base64 decoding, then CFB-8 decryption.
    std::string DecryptString(std::string_view Str) override;
    /// CFB-8 encryption of the UTF-16 code units (little-endian), as Base64 in
    /// UTF-16.
    std::u16string EncryptString(std::u16string_view Str) override;
    /// Base64 decoding, then CFB-8 decryption into UTF-16 code units.
    std::u16string DecryptString(std::u16string_view Str) override;

    /// The algorithm's key expansion for Size bits of Key.
    virtual void ScheduleKey(const void* Key, unsigned Size) {
        static_cast<void>(Key);
        static_cast<void>(Size);
    }
    /// The block size in bits.
    [[nodiscard]] virtual int GetBlockSize() const { return -1; }
    /// Sets the initial vector and the chaining value to the block at Value.
    virtual void SetIV(const void* Value) { static_cast<void>(Value); }
    /// Copies the current chaining value to Value (one block).
    virtual void GetIV(void* Value) const { static_cast<void>(Value); }
    /// One block of the raw cipher.
    virtual void EncryptECB(const void* Indata, void* Outdata) const;
    virtual void DecryptECB(const void* Indata, void* Outdata) const;

    virtual void EncryptCBC(const void* Indata, void* Outdata, std::size_t Size);
    virtual void DecryptCBC(const void* Indata, void* Outdata, std::size_t Size);
    virtual void EncryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size);
    virtual void DecryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size);
    virtual void EncryptCFBblock(const void* Indata, void* Outdata, std::size_t Size);
    virtual void DecryptCFBblock(const void* Indata, void* Outdata, std::size_t Size);
    virtual void EncryptOFB(const void* Indata, void* Outdata, std::size_t Size);
    virtual void DecryptOFB(const void* Indata, void* Outdata, std::size_t Size);
    virtual void EncryptCTR(const void* Indata, void* Outdata, std::size_t Size);
    virtual void DecryptCTR(const void* Indata, void* Outdata, std::size_t Size);

    [[nodiscard]] TDCP_ciphermode CipherMode() const noexcept { return fCipherMode; }
    void SetCipherMode(TDCP_ciphermode Value) noexcept { fCipherMode = Value; }

protected:
    TDCP_ciphermode fCipherMode = cmCBC;
};

} // namespace qv
