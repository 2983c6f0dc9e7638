#include "CipherTestSupport.h"
#include "core/cipher/TDCP_sha256.h"
#include "core/cipher/TDCP_twofish.h"
#include "core/simd/Isa.h"
#include "support/TestSupport.h"
#include "support/VectorPathNotes.h"

#include <gtest/gtest.h>

#include <random>

namespace qv {
namespace {

using test::FromHex;
using test::ToHex;

std::vector<std::uint8_t> Counting(std::size_t size, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

std::string EcbHex(const std::vector<std::uint8_t>& key, unsigned bits, const std::string& plain) {
    TDCP_twofish cipher;
    cipher.Init(key.data(), bits, nullptr);
    std::vector<std::uint8_t> block = FromHex(plain);
    cipher.EncryptECB(block.data(), block.data());
    return ToHex(block);
}

TEST(TDCP_twofish, PassesThePapersChainedTables) {
    // The Twofish paper's 49-step tables: each step keys with the current key,
    // encrypts the current block, then the key becomes the old block followed by
    // the key's leading bytes and the block becomes the ciphertext. Steps 1 and
    // 49 of each table.
    struct TCase {
        unsigned bits;
        const char* first;
        const char* last;
    };
    constexpr TCase cases[] = {
        {128, "9F589F5CF6122C32B6BFEC2F2AE8C35A", "5D9D4EEFFA9151575524F115815A12E0"},
        {192, "EFA71F788965BD4453F860178FC19101", "E75449212BEEF9F4A390BD860A640941"},
        {256, "57FF739D4DC92C1BD7FC01700CC8216F", "37FE26FF1CF66175F5DDF4C33B97A205"},
    };
    for (const TCase& c : cases) {
        std::vector<std::uint8_t> key(32);
        std::vector<std::uint8_t> block(16);
        TDCP_twofish cipher;
        for (int step = 1; step <= 49; ++step) {
            cipher.Init(key.data(), c.bits, nullptr);
            std::vector<std::uint8_t> next(block);
            next.insert(next.end(), key.begin(), key.begin() + (c.bits / 8 - 16));
            next.resize(32);
            key = next;
            std::vector<std::uint8_t> plain = block;
            cipher.EncryptECB(block.data(), block.data());
            if (step == 1) {
                EXPECT_EQ(ToHex(block), c.first) << c.bits << " bits";
            }
            // Decryption must lead back at every step.
            std::vector<std::uint8_t> back(16);
            cipher.DecryptECB(block.data(), back.data());
            ASSERT_EQ(back, plain) << c.bits << " bits, step " << step;
            cipher.Burn();
        }
        EXPECT_EQ(ToHex(block), c.last) << c.bits << " bits";
    }
    EXPECT_TRUE(TDCP_twofish::ClassSelfTest());
}

TEST(TDCP_twofish, MatchesThePapersKeyedVectors) {
    const auto key = FromHex("0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(EcbHex(key, 192, "00000000000000000000000000000000"),
              "CFD1D2E5A9BE9CDF501F13B892BD2248");
    EXPECT_EQ(EcbHex(key, 256, "00000000000000000000000000000000"),
              "37527BE0052334B89F0CFCCAE87CFA20");
}

TEST(TDCP_twofish, PadsShortKeysToTheNextLength) {
    const auto key = Counting(32, 0x40);
    std::vector<std::uint8_t> padded(32);
    std::copy(key.begin(), key.begin() + 20, padded.begin());
    const std::string zero = "00000000000000000000000000000000";
    // 160 bits are the 192-bit key ending in four zero bytes.
    EXPECT_EQ(EcbHex(key, 160, zero), EcbHex(padded, 192, zero));
    // 8 bits are the 128-bit key of that byte and fifteen zeros.
    std::vector<std::uint8_t> oneByte(32);
    oneByte[0] = key[0];
    EXPECT_EQ(EcbHex(key, 8, zero), EcbHex(oneByte, 128, zero));
    // The padded length selects the schedule: 128 bits differ from those bits
    // plus 64 zero bits.
    std::vector<std::uint8_t> sixteen(32);
    std::copy(key.begin(), key.begin() + 16, sixteen.begin());
    EXPECT_NE(EcbHex(sixteen, 128, zero), EcbHex(sixteen, 192, zero));
}

TEST(TDCP_twofish, RunsTheModesLikeAnIndependentImplementation) {
    // Twofish-256 with key A0..BF, IV F0..FF (CTR: F0..F7 then eight FF bytes, so
    // the counter carries into the upper half), plaintext 00..3F. Ciphertexts
    // computed with libgcrypt 1.10.
    struct TCase {
        TDCP_ciphermode mode;
        const char* name;
        const char* cipherText;
    };
    const TCase cases[] = {
        {cmCBC, "CBC",
         "9CEF7AA1D281CFE81A282BF780027F76781E08510AF124E5C1C4F83C5C6C2665"
         "0D43C32EFAB3BF9CB0056E7CEBA40765B8594DA27E0DD034E78AF6950548E991"},
        {cmCFB8bit, "CFB8",
         "254749982DF2C30B7F4666AC446E01E2830BFD4956B1561CFA45AF94ABED0E46"
         "9369257D76E206064D19F1AB0CAC44F138A9E2E3AAB918F33C4444EEC9089149"},
        {cmCFBblock, "CFB",
         "25285D474D4EFFB10DA6FDBEB61C2C10C77996DC19D57186DAE65150FEF6AF59"
         "F8C5DCCCBDDCE3ACAAA3B66CA57A4E25D42EF8BA302B917BDD7E53673ACE5A60"},
        {cmOFB, "OFB",
         "25285D474D4EFFB10DA6FDBEB61C2C109E6DE52DF8D84C9A56774CD82788FBD7"
         "8F52F906D77CDEA97A49927B5D7609C89457A2421D95698EB87F0E1A8E7F3E64"},
        {cmCTR, "CTR",
         "01B7818898016BE68F0A8952B7DA9D1887E5E307B159215EC8EC9066519DFEDD"
         "CB1F159FABC6CE2BA7B107A3B4C0F40D32CF28C7659F9189F43D908402177B14"},
    };
    const auto key = Counting(32, 0xA0);
    const auto plain = Counting(64);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto iv = Counting(16, 0xF0);
        if (c.mode == cmCTR) {
            std::fill(iv.begin() + 8, iv.end(), 0xFF);
        }
        TDCP_twofish cipher;
        cipher.SetCipherMode(c.mode);
        cipher.Init(key.data(), 256, iv.data());
        std::vector<std::uint8_t> out(plain.size());
        cipher.Encrypt(plain.data(), out.data(), out.size());
        EXPECT_EQ(ToHex(out), c.cipherText);
        cipher.Reset();
        cipher.Decrypt(out.data(), out.data(), out.size());
        EXPECT_EQ(out, plain);
    }
}

TEST(TDCP_twofish, DecryptionInvertsEveryModeForEveryLength) {
    const std::vector<std::uint8_t> plain = test::RandomBytes(300, 5);
    const auto key = Counting(24, 0x11);
    for (const TDCP_ciphermode mode : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR}) {
        TDCP_twofish cipher;
        cipher.SetCipherMode(mode);
        cipher.Init(key.data(), 192, nullptr);
        for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 33u, 48u, 255u, 300u}) {
            std::vector<std::uint8_t> data(plain.begin(),
                                           plain.begin() + static_cast<std::ptrdiff_t>(length));
            cipher.Reset();
            cipher.Encrypt(data.data(), data.data(), data.size());
            cipher.Reset();
            cipher.Decrypt(data.data(), data.data(), data.size());
            ASSERT_TRUE(std::equal(data.begin(), data.end(), plain.begin()))
                << "mode " << mode << ", " << length << " bytes";
        }
    }
}

TEST(TDCP_twofish, CbcEncryptionChainsSingleBlocksOnEveryPath) {
    // The reference chains EncryptECB by hand; the BMI and portable CBC loops must give the
    // same bytes, including the cipher-feedback tail of a partial last block.
    std::mt19937 random(9);
    std::vector<std::uint8_t> plain(1000);
    for (auto& byte : plain) {
        byte = static_cast<std::uint8_t>(random());
    }
    const auto key = Counting(32, 0x40);
    const auto iv = Counting(16, 0x90);
    const TIsa wasLimit = IsaLimit();
    for (const bool portable : {false, true}) {
        LimitIsa(portable ? TIsa::Portable : TIsa::Avx512);
        test::NotePathRun(test::TPathFamily::Twofish);
        for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 64u, 999u, 1000u}) {
            TDCP_twofish cipher;
            cipher.Init(key.data(), 256, iv.data());
            std::vector<std::uint8_t> expected(length);
            std::array<std::uint8_t, 16> chain{};
            std::copy(iv.begin(), iv.end(), chain.begin());
            std::size_t at = 0;
            for (; at + 16 <= length; at += 16) {
                for (std::size_t i = 0; i < 16; ++i) {
                    chain[i] ^= plain[at + i];
                }
                cipher.EncryptECB(chain.data(), chain.data());
                std::copy(chain.begin(), chain.end(), expected.begin() + static_cast<long>(at));
            }
            cipher.EncryptECB(chain.data(), chain.data());
            for (std::size_t i = 0; at + i < length; ++i) {
                expected[at + i] = static_cast<std::uint8_t>(plain[at + i] ^ chain[i]);
            }
            std::vector<std::uint8_t> actual(length);
            cipher.SetCipherMode(cmCBC);
            cipher.EncryptCBC(plain.data(), actual.data(), length);
            EXPECT_EQ(actual, expected) << (portable ? "portable, " : "") << length << " bytes";
        }
    }
    LimitIsa(wasLimit);
}

TEST(TDCP_twofish, CbcFastAndPortablePathsAgreeOnRandomInput) {
    // Random keys, IVs and lengths (odd block counts, partial tails), each message encrypted and
    // decrypted on the processor's paths and on the portable ones: the bytes must agree, and
    // decryption must restore the plain text in place and across a split into two calls (the
    // split lands inside a group of blocks, so the chaining value must carry over).
    std::mt19937 random(23);
    const TIsa wasLimit = IsaLimit();
    for (int trial = 0; trial < 40; ++trial) {
        const unsigned bits = 128 + 64 * (random() % 3);
        const auto key = test::RandomBytes(32, random());
        const auto iv = test::RandomBytes(16, random());
        const std::size_t length = trial < 8
                                       ? 16 * static_cast<std::size_t>(trial) + 16 * 4 * (trial % 2)
                                       : random() % 2000;
        const auto plain = test::RandomBytes(length, random());
        std::vector<std::uint8_t> cipherText[2];
        std::vector<std::uint8_t> decrypted[2];
        for (const bool portable : {false, true}) {
            LimitIsa(portable ? TIsa::Portable : TIsa::Avx512);
            test::NotePathRun(test::TPathFamily::Twofish);
            TDCP_twofish cipher;
            cipher.SetCipherMode(cmCBC);
            cipher.Init(key.data(), bits, iv.data());
            auto& encrypted = cipherText[portable ? 1 : 0];
            encrypted.resize(length);
            cipher.Encrypt(plain.data(), encrypted.data(), length);
            cipher.Reset();
            auto& back = decrypted[portable ? 1 : 0];
            back = encrypted;
            cipher.Decrypt(back.data(), back.data(), length);
            // Split at a block boundary that leaves the first call with an odd block count.
            const std::size_t split =
                std::min<std::size_t>(length / 16, 16 * (random() % 8) + 5) * 16;
            std::vector<std::uint8_t> twice(length);
            cipher.Reset();
            cipher.Decrypt(encrypted.data(), twice.data(), split);
            cipher.Decrypt(encrypted.data() + split, twice.data() + split, length - split);
            EXPECT_EQ(twice, plain) << "split at " << split << ", " << length << " bytes";
        }
        LimitIsa(wasLimit);
        ASSERT_EQ(cipherText[0], cipherText[1]) << bits << " bits, " << length << " bytes";
        ASSERT_EQ(decrypted[0], plain) << bits << " bits, " << length << " bytes";
        ASSERT_EQ(decrypted[1], plain) << bits << " bits, " << length << " bytes";
    }
}

TEST(TDCP_twofish, WithoutAnIvUsesTheEncryptedZeroBlock) {
    const auto key = Counting(32, 0x01);
    TDCP_twofish cipher;
    cipher.Init(key.data(), 256, nullptr);
    std::vector<std::uint8_t> ez(16);
    cipher.EncryptECB(ez.data(), ez.data());
    std::vector<std::uint8_t> iv(16);
    cipher.GetIV(iv.data());
    EXPECT_EQ(iv, ez);
    // CBC over one zero block right after Init gives E_K(E_K(0)).
    std::vector<std::uint8_t> block(16);
    cipher.EncryptCBC(block.data(), block.data(), 16);
    std::vector<std::uint8_t> eez = ez;
    cipher.EncryptECB(eez.data(), eez.data());
    EXPECT_EQ(block, eez);
}

TEST(TDCP_twofish, KeysFromTextLikeAnIndependentImplementation) {
    // Key = SHA-256 of the UTF-16LE text, IV = E_K(0), CFB-8 over the text's
    // UTF-16LE bytes, Base64. Expected texts computed with libgcrypt 1.10.
    TDCP_twofish cipher;
    cipher.InitStr(std::u16string_view(u"secret"), HashClass<TDCP_sha256>());
    EXPECT_EQ(cipher.EncryptString(std::u16string_view(u"secret")), u"1SvywHejAlcTqMzV");
    // The chain goes on: the same text again gives a different result.
    EXPECT_EQ(cipher.EncryptString(std::u16string_view(u"secret")), u"SDB8NZOkm1nhq8wB");
    cipher.Reset();
    EXPECT_EQ(cipher.DecryptString(std::u16string_view(u"1SvywHejAlcTqMzV")), u"secret");
}

TEST(TDCP_twofish, KeysFromAn8BitTextWithItsBytes) {
    std::uint8_t digest[32];
    TDCP_sha256 hash;
    hash.Init();
    hash.Update("secret", 6);
    hash.Final(digest);
    TDCP_twofish byText;
    TDCP_twofish byKey;
    byText.InitStr(std::string_view("secret"), HashClass<TDCP_sha256>());
    byKey.Init(digest, 256, nullptr);
    EXPECT_EQ(byText.EncryptString(std::string_view("plain text")),
              byKey.EncryptString(std::string_view("plain text")));
}

TEST(TDCP_twofish, BurnLeavesTheCipherUnusable) {
    const auto key = Counting(16);
    TDCP_twofish cipher;
    std::uint8_t block[16] = {};
    EXPECT_THROW_MSG(cipher.EncryptECB(block, block), EDCP_blockcipher, "Cipher not initialized");
    cipher.Init(key.data(), 128, nullptr);
    EXPECT_TRUE(cipher.Initialized());
    cipher.Burn();
    EXPECT_FALSE(cipher.Initialized());
    EXPECT_THROW_MSG(cipher.EncryptECB(block, block), EDCP_blockcipher, "Cipher not initialized");
    EXPECT_THROW_MSG(cipher.DecryptECB(block, block), EDCP_blockcipher, "Cipher not initialized");
    EXPECT_THROW_MSG(cipher.EncryptCBC(block, block, 16), EDCP_blockcipher,
                     "Cipher not initialized");
}

TEST(TDCP_twofish, AnswersItsClassQueries) {
    const TDCP_twofish cipher;
    const TDCP_blockcipher& base = cipher;
    EXPECT_EQ(base.GetId(), 6);
    EXPECT_EQ(base.GetAlgorithm(), "Twofish");
    EXPECT_EQ(base.GetMaxKeySize(), 256);
    EXPECT_EQ(base.GetBlockSize(), 128);
    EXPECT_EQ(base.CipherMode(), cmCBC);
    EXPECT_TRUE(base.SelfTest());
}

} // namespace
} // namespace qv
