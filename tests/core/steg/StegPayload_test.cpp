/*
 * Checks the payload layer beneath the commands: key derivation, salted encryption and its
 * inverse. EncryptPayload returns the 8-byte salt followed by ciphertext as long as the file, and
 * DecryptPayload reads the salt back from the front to rebuild the same cipher key. Fixed salts
 * allow comparison with known bytes, and DrawSalt supplies the varying ones. Other tests cover
 * lengths around the block size, progress and cancellation across pieces, and short or wrong
 * input.
 */
#include "core/base/Exception.h"
#include "core/cipher/TDCP_sha256.h"
#include "core/cipher/TDCP_twofish.h"
#include "core/steg/StegPayload.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace qv {
namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // Two hex digits and the terminating null that snprintf writes.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// The expected texts below were computed with libgcrypt's Twofish, SHA-256 and CFB-8 and a
// hand-written CBC loop with the last-partial-block rule, independently of this code.

TEST(StegPayload, PrivateKeyMatchesAnIndependentComputation) {
    struct TCase {
        const char* Name;
        std::u16string PublicKey;
        std::u16string PrivateKey;
    };
    // clang-format off
    const TCase cases[] = {
        {"six ASCII characters", u"Public",                 u"emH10hlWShhGHEb3"},
        {"beyond Latin-1",       u"Schl\u00FCssel\u2713",   u"0mAxSjaCiQe4dVc3WSwIECRy0nw="},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The expected lengths fit Base64 over two bytes per code unit: six units make 12 bytes
        // and 16 characters, ten units make 20 bytes and 28 characters including one padding sign.
        EXPECT_EQ(PrivateKeyOf(c.PublicKey), c.PrivateKey);
    }
}

TEST(StegPayload, PayloadMatchesAnIndependentComputation) {
    // Two full CBC blocks and a last partial block of 8 bytes.
    std::vector<std::uint8_t> file(40);
    std::iota(file.begin(), file.end(), std::uint8_t{0});
    const TSalt salt{1, 2, 3, 4, 5, 6, 7, 8};
    const auto payload = EncryptPayload(file, u"private-key", salt);
    ASSERT_EQ(payload.size(), 48u);
    // The salt stands unencrypted at the front, because decryption needs it before it can derive
    // the key.
    EXPECT_EQ(Hex({payload.begin(), payload.begin() + 8}), "0102030405060708");
    EXPECT_EQ(Hex({payload.begin() + 8, payload.end()}),
              "629e9b0d1fb3d376eab0cdd377e70e16beb135b37279812336bba802872e79cb"
              "7cb102bc59484ee7");
    EXPECT_EQ(DecryptPayload(payload, u"private-key"), file);
}

// Length 0 gives a payload of the salt alone. The others fall just below, on and above multiples
// of 16, and 8203 is 512 whole blocks plus 11 bytes.
TEST(StegPayload, RoundTripsEveryLengthAroundTheBlockSize) {
    const TSalt salt = DrawSalt();
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 8192u, 8203u}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> file(length);
        std::iota(file.begin(), file.end(), std::uint8_t{7});
        const auto payload = EncryptPayload(file, u"k\u00E9y text", salt);
        ASSERT_EQ(payload.size(), length + 8);
        EXPECT_EQ(DecryptPayload(payload, u"k\u00E9y text"), file);
    }
}

TEST(StegPayload, LargeFilesAreCipheredPieceByPieceAsOneChainWithProgress) {
    // Over two pieces of 256 KiB and a partial block: the same bytes as one call over the file.
    std::vector<std::uint8_t> file(2 * 262144 + 1000 + 5);
    // The 8-bit counter wraps from 255 to 0, which is well defined for an unsigned type.
    std::iota(file.begin(), file.end(), std::uint8_t{3});
    const TSalt salt{9, 8, 7, 6, 5, 4, 3, 2};
    TDCP_sha256 hash;
    hash.Init();
    // The cipher key is the SHA-256 of the salt followed by the key text. The order matters:
    // hashing the text first would give another key and other bytes.
    hash.Update(salt.data(), salt.size());
    hash.UpdateStr(u"key text");
    std::uint8_t key[32];
    hash.Final(key);
    TDCP_twofish cipher;
    cipher.Init(key, 256, nullptr);
    std::vector<std::uint8_t> expected = file;
    // One call over the whole file is the reference. Pieces that each restarted the chain would
    // differ from it after the first 262144 bytes.
    cipher.Encrypt(expected.data(), expected.data(), expected.size());

    std::vector<double> seen;
    const TProgressFn record = [&seen](double fraction) {
        seen.push_back(fraction);
        return true;
    };
    const auto payload = EncryptPayload(file, u"key text", salt, record);
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin() + 8, payload.end()), expected);
    // The 525293 bytes split into 262144, 262144 and 1005, with one report for each piece; the
    // last fraction must be exactly 1.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);
    seen.clear();
    EXPECT_EQ(DecryptPayload(payload, u"key text", record), file);
    EXPECT_EQ(seen.size(), 3u);

    const TProgressFn stop = [](double) { return false; };
    // A callback that returns false ends the work with an exception, so the caller never receives
    // a partial payload or file.
    EXPECT_THROW(static_cast<void>(EncryptPayload(file, u"key text", salt, stop)), EAborted);
    EXPECT_THROW(static_cast<void>(DecryptPayload(payload, u"key text", stop)), EAborted);
}

// The public key text is used directly in place of the derived private key. Nothing in the payload
// reveals the mistake, so the caller gets the right length and other bytes.
TEST(StegPayload, WrongKeyGivesOtherBytesWithoutError) {
    const std::vector<std::uint8_t> file(100, 'a');
    const auto payload = EncryptPayload(file, PrivateKeyOf(u"public key"), DrawSalt());
    const auto wrong = DecryptPayload(payload, u"public key");
    EXPECT_EQ(wrong.size(), file.size());
    EXPECT_NE(wrong, file);
}

TEST(StegPayload, SaltsAreFreshAndChangeTheCiphertext) {
    const std::vector<std::uint8_t> file(32, 'x');
    const auto first = EncryptPayload(file, u"private", DrawSalt());
    const auto second = EncryptPayload(file, u"private", DrawSalt());
    EXPECT_NE(std::vector<std::uint8_t>(first.begin(), first.begin() + 8),
              std::vector<std::uint8_t>(second.begin(), second.begin() + 8));
    EXPECT_NE(first, second);
    // Each payload carries its own salt, so both decrypt to the same file although their
    // ciphertexts differ.
    EXPECT_EQ(DecryptPayload(first, u"private"), DecryptPayload(second, u"private"));
}

TEST(StegPayload, PayloadShorterThanTheSaltIsAnError) {
    EXPECT_THROW(static_cast<void>(DecryptPayload(std::vector<std::uint8_t>(7), u"private")),
                 Exception);
    // Eight bytes are a complete salt with no ciphertext behind it, the valid form of an empty
    // file and not an error.
    EXPECT_TRUE(DecryptPayload(std::vector<std::uint8_t>(8), u"private").empty());
}

TEST(StegPayload, KeysNeedSixCodeUnits) {
    EXPECT_FALSE(KeyLongEnough(u"12345"));
    EXPECT_TRUE(KeyLongEnough(u"123456"));
    // One character outside the Basic Multilingual Plane counts as two code units.
    EXPECT_TRUE(KeyLongEnough(u"1234\U0001F600"));
    // The shortest accepted key, six code units, already yields a private key of 16, so a derived
    // key passes the same length check.
    EXPECT_EQ(PrivateKeyOf(u"123456").size(), 16u);
}

} // namespace
} // namespace qv
