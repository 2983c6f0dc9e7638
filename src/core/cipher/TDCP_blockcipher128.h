// The base of ciphers with 128-bit blocks: initial vector, chaining value and
// the five modes.
#pragma once

#include "core/cipher/TDCP_blockcipher.h"

#include <array>
#include <cstdint>

namespace qv {

/// Holds IV and CV and implements the modes on top of the concrete cipher's
/// EncryptECB and DecryptECB. Every mode routine (and Reset, SetIV, GetIV)
/// throws EDCP_blockcipher "Cipher not initialized" on an uninitialised cipher.
/// In every mode Outdata may equal Indata, the output has the length of the
/// input, and CV carries over between calls, so consecutive calls continue one
/// chain.
class TDCP_blockcipher128 : public TDCP_blockcipher {
public:
    static constexpr int ClassBlockSize = 128;

    TDCP_blockcipher128() = default;
    /// Wipes IV and CV.
    ~TDCP_blockcipher128() override;

    [[nodiscard]] int GetBlockSize() const override { return ClassBlockSize; }

    /// Keys the cipher (ScheduleKey) and sets IV to the 16 bytes at InitVector
    /// or, when it is null, to E_K(16 zero bytes); then CV := IV. Throws
    /// EDCP_cipher "Invalid key size".
    void Init(const void* Key, unsigned Size, const void* InitVector) override;
    using TDCP_blockcipher::Init;
    /// CV := IV.
    void Reset() override;
    /// IV and CV to bytes 0xFF; the cipher becomes uninitialised.
    void Burn() override;
    /// IV := CV := the 16 bytes at Value.
    void SetIV(const void* Value) override;
    /// Copies CV (16 bytes) to Value.
    void GetIV(void* Value) const override;

    /// CBC (NIST SP 800-38A) over the full blocks. A last partial block of r
    /// bytes is not padded: CV := E(CV) and the r bytes are xored with CV's
    /// leading bytes, one step of cipher feedback, so the output keeps the
    /// input's length.
    void EncryptCBC(const void* Indata, void* Outdata, std::size_t Size) override;
    /// Inverts EncryptCBC, including its last partial block (which uses E, not
    /// D).
    void DecryptCBC(const void* Indata, void* Outdata, std::size_t Size) override;
    /// CFB with 8-bit feedback: per byte, c := p xor E(CV)[0], CV shifted left
    /// one byte with c appended.
    void EncryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) override;
    void DecryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) override;
    /// CFB with 128-bit feedback. A last partial block uses the leading bytes of
    /// E(CV), and CV then holds that partial ciphertext in its leading bytes and
    /// the rest of E(CV) after it.
    void EncryptCFBblock(const void* Indata, void* Outdata, std::size_t Size) override;
    void DecryptCFBblock(const void* Indata, void* Outdata, std::size_t Size) override;
    /// OFB: CV := E(CV) per block, output = input xor CV (its leading bytes for a
    /// partial block).
    void EncryptOFB(const void* Indata, void* Outdata, std::size_t Size) override;
    void DecryptOFB(const void* Indata, void* Outdata, std::size_t Size) override;
    /// CTR: output = input xor E(CV), then CV := CV + 1 as a 128-bit big-endian
    /// counter; a partial block uses the leading key-stream bytes and still
    /// advances the counter.
    void EncryptCTR(const void* Indata, void* Outdata, std::size_t Size) override;
    void DecryptCTR(const void* Indata, void* Outdata, std::size_t Size) override;

protected:
    using TBlock = std::array<std::uint8_t, 16>;

    /// Throws EDCP_blockcipher "Cipher not initialized" when not initialised.
    void CheckInitialized() const;

    /// Decrypts Count consecutive full blocks in ECB; a concrete cipher may
    /// override it to work on several blocks at once (CBC decryption uses it).
    virtual void DecryptECBBlocks(const std::uint8_t* Indata, std::uint8_t* Outdata,
                                  std::size_t Count) const;

    TBlock IV{};
    TBlock CV{};

private:
    /// The CFB-8 walk of both directions.
    void Cfb8Walk(const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool encrypt);
};

} // namespace qv
