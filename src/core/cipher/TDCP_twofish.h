// Twofish, the 128-bit block cipher of Schneier, Kelsey, Whiting, Wagner, Hall
// and Ferguson
// ("Twofish: A 128-Bit Block Cipher", 1998), with 128-, 192- and 256-bit keys.
#pragma once

#include "core/cipher/TDCP_blockcipher128.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv {

/// Twofish with full keying: the four key-dependent S-boxes, already multiplied
/// by the MDS matrix, are expanded into four tables of 256 words, so that each
/// g evaluation is four table look-ups and three xors. Keys shorter than 128,
/// 192 or 256 bits are padded with zero bytes to the next of these lengths, as
/// the Twofish paper prescribes. Block and key bytes form 32-bit words
/// little-endian, as in the paper.
class TDCP_twofish : public TDCP_blockcipher128 {
public:
    static constexpr int ClassId = 6;
    static constexpr const char* ClassAlgorithm = "Twofish";
    static constexpr int ClassMaxKeySize = 256;
    /// The 49-step chained known-answer tests of the Twofish paper for 128-, 192-
    /// and 256-bit keys; true when all three end on the published ciphertexts.
    static bool ClassSelfTest();

    /// Computes the class-wide tables on first use.
    TDCP_twofish();
    /// Wipes the key tables.
    ~TDCP_twofish() override;

    [[nodiscard]] int GetId() const override { return ClassId; }
    [[nodiscard]] std::string GetAlgorithm() const override { return ClassAlgorithm; }
    [[nodiscard]] int GetMaxKeySize() const override { return ClassMaxKeySize; }
    [[nodiscard]] bool SelfTest() const override { return ClassSelfTest(); }
    /// Fills SubKeys and sbox with bytes 0xFF, then wipes IV and CV.
    void Burn() override;
    /// The Twofish key schedule on Size bits of Key, zero-padded to 128, 192 or
    /// 256 bits.
    void ScheduleKey(const void* Key, unsigned Size) override;
    /// One block; Indata may equal Outdata. Throws EDCP_blockcipher "Cipher not
    /// initialized".
    void EncryptECB(const void* Indata, void* Outdata) const override;
    void DecryptECB(const void* Indata, void* Outdata) const override;

    /// CBC encryption with the block function inlined into the chaining loop.
    void EncryptCBC(const void* Indata, void* Outdata, std::size_t Size) override;
    /// CBC decryption of four blocks at a time, straight into Outdata.
    void DecryptCBC(const void* Indata, void* Outdata, std::size_t Size) override;
    /// CFB-8 with the block function inlined and the chaining value shifted as four words.
    void EncryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) override;
    void DecryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) override;

private:
    /// Keeps the chaining value `cv`, encrypts or decrypts the `rest` bytes after the whole
    /// blocks, and wipes `cv`.
    void FinishCBC(std::uint32_t (&cv)[4], const std::uint8_t* in, std::uint8_t* out,
                   std::size_t rest);

    /// K0..K39: input whitening K0-K3, output whitening K4-K7, two words per
    /// round after that.
    std::array<std::uint32_t, 40> SubKeys{};
    /// The key-dependent S-boxes times the MDS matrix, one table per input byte
    /// of g.
    std::array<std::array<std::uint32_t, 256>, 4> sbox{};
};

} // namespace qv
