// Helpers for the cipher tests: hex conversion and a hand-computable fake block
// cipher.
#pragma once

#include "core/cipher/TDCP_blockcipher128.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

/// Bytes from a hex text ("9F58..."); spaces are ignored.
inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

/// Upper-case hex text of bytes.
inline std::string ToHex(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 15]);
    }
    return text;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    return ToHex(bytes.data(), bytes.size());
}

/// A block cipher simple enough to follow by hand: E(B)[i] = B[(i + 1) mod 16]
/// + 1 + k (mod 256), where k is the first key byte. With key 0, E(0^128) = 01
/// 01 .. 01, and the rotation makes byte positions matter, so a mode that feeds
/// back the wrong bytes shows. Maximum key 256 bits.
class TFakeBlockCipher : public TDCP_blockcipher128 {
public:
    [[nodiscard]] int GetMaxKeySize() const override { return 256; }
    void ScheduleKey(const void* Key, unsigned Size) override {
        static_cast<void>(Size);
        fKey = *static_cast<const std::uint8_t*>(Key);
    }
    void EncryptECB(const void* Indata, void* Outdata) const override {
        CheckInitialized();
        const auto* in = static_cast<const std::uint8_t*>(Indata);
        std::uint8_t block[16];
        for (std::size_t i = 0; i < 16; ++i) {
            block[i] = static_cast<std::uint8_t>(in[(i + 1) % 16] + 1 + fKey);
        }
        std::copy(block, block + 16, static_cast<std::uint8_t*>(Outdata));
    }
    void DecryptECB(const void* Indata, void* Outdata) const override {
        CheckInitialized();
        const auto* in = static_cast<const std::uint8_t*>(Indata);
        std::uint8_t block[16];
        for (std::size_t i = 0; i < 16; ++i) {
            block[(i + 1) % 16] = static_cast<std::uint8_t>(in[i] - 1 - fKey);
        }
        std::copy(block, block + 16, static_cast<std::uint8_t*>(Outdata));
    }

private:
    std::uint8_t fKey = 0;
};

} // namespace qv::test
