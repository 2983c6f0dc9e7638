// SHA-256 of FIPS 180-4.
#pragma once

#include "core/cipher/TDCP_hash.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv {

/// SHA-256 (FIPS 180-4 section 6.2). The compression uses the processor's SHA
/// instructions when it has them (checked once at run time) and portable code
/// otherwise; both give the same bits.
class TDCP_sha256 : public TDCP_hash {
public:
    static constexpr int ClassId = 28;
    static constexpr const char* ClassAlgorithm = "SHA256";
    static constexpr int ClassHashSize = 256;
    /// The FIPS 180 examples "abc" and the 56-byte two-block message.
    static bool ClassSelfTest();

    TDCP_sha256() = default;
    /// Wipes the state.
    ~TDCP_sha256() override;

    [[nodiscard]] int GetId() const override { return ClassId; }
    [[nodiscard]] std::string GetAlgorithm() const override { return ClassAlgorithm; }
    [[nodiscard]] int GetHashSize() const override { return ClassHashSize; }
    [[nodiscard]] bool SelfTest() const override { return ClassSelfTest(); }

    /// Burns, then loads the initial hash value H(0).
    void Init() override;
    /// Pads, writes the 32-byte digest (H0..H7 big-endian) and burns. Throws
    /// EDCP_hash "Hash not initialized".
    void Final(void* Digest) override;
    /// Zeroes the length, buffer and chaining state; the hash becomes
    /// uninitialised.
    void Burn() override;
    /// Throws EDCP_hash "Hash not initialized".
    void Update(const void* Buffer, std::size_t Size) override;

    /// Which compression runs: the SHA instructions or the portable code. Tests
    /// force each in turn; ShaNiAvailable() tells whether the processor has the
    /// instructions.
    enum class TEngine {
        Auto,
        Portable,
        ShaNi
    };
    static void ForceEngine(TEngine Engine) noexcept;
    [[nodiscard]] static bool ShaNiAvailable() noexcept;

private:
    void Compress(const std::uint8_t* Blocks, std::size_t Count);

    std::uint32_t LenHi = 0;
    std::uint32_t LenLo = 0;
    std::uint32_t Index = 0;
    std::array<std::uint32_t, 8> CurrentHash{};
    std::array<std::uint8_t, 64> HashBuffer{};
};

} // namespace qv
