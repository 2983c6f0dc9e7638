/*
 * Tests the chaining modes, the stream and string operations and the key setup of a 128-bit block
 * cipher base class, with a fake cipher whose results can be worked out by hand. The fixture hands
 * each test a freshly keyed cipher. Nearly every check turns on the chaining value: operations
 * advance it, Reset puts it back to the starting IV, and the CV helper reads it. Two runs that are
 * to be compared, or a decryption that is to undo an encryption, must therefore start from the
 * same chaining value.
 */
#include "CipherTestSupport.h"
#include "core/cipher/TDCP_blockcipher128.h"
#include "core/cipher/TDCP_sha256.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qv {
namespace {

using test::FromHex;
using test::RandomBytes;
using test::TFakeBlockCipher;
using test::ToHex;

// The loops over this list set the mode themselves; tests that do not set one run in CBC, as their
// expected values show.
constexpr TDCP_ciphermode kAllModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR};

/// A fake cipher keyed with key byte 0, so IV = E(0) = 01 01 .. 01.
class TFakeCipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::uint8_t key[16] = {};
        // The null IV makes Init derive one by encrypting a zero block. The key is 128 bits,
        // matching the 16 bytes supplied.
        cipher.Init(key, 128, nullptr);
    }
    // Advances the chain, so a second call with the same input continues where the first stopped.
    std::string Encrypted(const std::vector<std::uint8_t>& plain) {
        std::vector<std::uint8_t> out(plain.size());
        cipher.Encrypt(plain.data(), out.data(), out.size());
        return ToHex(out);
    }
    // Reads the chaining value without moving it on, so it can be checked between operations.
    std::string CV() {
        std::uint8_t cv[16];
        cipher.GetIV(cv);
        return ToHex(cv, 16);
    }
    TFakeBlockCipher cipher;
};

TEST_F(TFakeCipherTest, CbcFollowsTheChainAndTheLastPartialBlockRule) {
    // Worked by hand with E(B)[i] = B[i+1] + 1 and IV = 01..01 (zero plaintext
    // keeps the bytes of each block equal): block n becomes n+1 ... and a tail of
    // r bytes is xored with E(CV).
    struct TCase {
        const char* name;
        std::size_t length;
        const char* cipherText;
        const char* cvAfter;
    };
    // A partial tail replaces the whole chaining value with E(CV), not only the bytes it used:
    // after five bytes all 16 are 02. With 40 bytes the two full blocks leave 03, and the tail of
    // eight then uses and stores E(03..03) = 04..04. An empty call leaves the chain alone.
    const TCase cases[] = {
        {"empty", 0, "", "01010101010101010101010101010101"},
        {"five bytes", 5, "0202020202", "02020202020202020202020202020202"},
        {"one block", 16, "02020202020202020202020202020202", "02020202020202020202020202020202"},
        {"two blocks and eight bytes", 40,
         "02020202020202020202020202020202"
         "03030303030303030303030303030303"
         "0404040404040404",
         "04040404040404040404040404040404"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        cipher.Reset();
        EXPECT_EQ(Encrypted(std::vector<std::uint8_t>(c.length)), c.cipherText);
        EXPECT_EQ(CV(), c.cvAfter);
    }
}

TEST_F(TFakeCipherTest, CbcXorsBeforeEncryptingAndKeepsBytePositions) {
    // P = 00..0F, P xor IV = 01 00 03 02 .., rotated by one and plus one.
    EXPECT_EQ(Encrypted(FromHex("000102030405060708090A0B0C0D0E0F")),
              "010403060508070A090C0B0E0D100F02");
}

TEST_F(TFakeCipherTest, Cfb8FeedsBackCiphertextBytes) {
    // Each byte is xored with E(CV)[0] = CV[1] + 1; CV[1] stays 01 for 15 bytes,
    // then the first ciphertext bytes (02) reach it.
    cipher.SetCipherMode(cmCFB8bit);
    EXPECT_EQ(Encrypted(std::vector<std::uint8_t>(17)), "020202020202020202020202020202"
                                                        "0303");
    EXPECT_EQ(CV(),
              "02020202020202020202020202020303"); // the last 16 ciphertext bytes
    // Decryption appends the ciphertext, not its own output.
    cipher.Reset();
    // Fifteen bytes of 02 and four of 03 are what 19 zero bytes encrypt to. Feeding back the
    // decrypted zeros instead would change the key stream once they reached CV[1].
    std::vector<std::uint8_t> data = FromHex("02020202020202020202020202020203030303");
    cipher.Decrypt(data.data(), data.data(), data.size());
    EXPECT_EQ(ToHex(data), "00000000000000000000000000000000000000");
}

TEST_F(TFakeCipherTest, CtrCarriesAcrossBytes) {
    std::vector<std::uint8_t> iv(16, 0x00);
    // The counter ends in FF FF, so adding one has to carry through two bytes: the last two become
    // 00 and the byte before them 01.
    std::fill(iv.begin() + 14, iv.end(), 0xFF);
    cipher.SetIV(iv.data());
    cipher.SetCipherMode(cmCTR);
    static_cast<void>(Encrypted(std::vector<std::uint8_t>(16)));
    EXPECT_EQ(CV(), "00000000000000000000000000010000");
}

TEST_F(TFakeCipherTest, InPlaceEqualsOutOfPlace) {
    // 77 bytes are four blocks and a tail of 13, so both the block loop and the partial ending are
    // covered.
    const auto plain = RandomBytes(77, 1);
    for (const TDCP_ciphermode mode : kAllModes) {
        for (const bool encrypting : {true, false}) {
            cipher.SetCipherMode(mode);
            cipher.Reset();
            std::vector<std::uint8_t> apart(plain.size());
            encrypting ? cipher.Encrypt(plain.data(), apart.data(), plain.size())
                       : cipher.Decrypt(plain.data(), apart.data(), plain.size());
            // Without this the second run would start from the chain the first one left, and the
            // results would differ for that reason alone.
            cipher.Reset();
            std::vector<std::uint8_t> inPlace = plain;
            // Source and target are the same buffer, so a mode that chains ciphertext must pick it
            // up before decryption overwrites it.
            encrypting ? cipher.Encrypt(inPlace.data(), inPlace.data(), inPlace.size())
                       : cipher.Decrypt(inPlace.data(), inPlace.data(), inPlace.size());
            EXPECT_EQ(inPlace, apart) << "mode " << mode << (encrypting ? " encrypt" : " decrypt");
        }
    }
}

TEST_F(TFakeCipherTest, ManyCallsEqualOneCall) {
    // Pieces whose lengths are multiples of 16, then the rest (any length for
    // CFB-8).
    const auto plain = RandomBytes(1000, 2);
    for (const TDCP_ciphermode mode : kAllModes) {
        for (const bool encrypting : {true, false}) {
            auto run = [&](std::vector<std::uint8_t>& data, std::size_t offset, std::size_t n) {
                encrypting ? cipher.Encrypt(data.data() + offset, data.data() + offset, n)
                           : cipher.Decrypt(data.data() + offset, data.data() + offset, n);
            };
            cipher.SetCipherMode(mode);
            cipher.Reset();
            std::vector<std::uint8_t> once = plain;
            run(once, 0, once.size());
            cipher.Reset();
            std::vector<std::uint8_t> pieces = plain;
            // The pieces are 16, 32, 256, 16 and 680 bytes. Only the last one, 42 blocks and 8
            // bytes, ends in a partial block; a partial block earlier would apply the tail rule in
            // the middle of the data, where the single call has none.
            const std::size_t cuts[] = {0, 16, 48, 304, 320, 1000};
            for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
                run(pieces, cuts[i], cuts[i + 1] - cuts[i]);
            }
            EXPECT_EQ(pieces, once) << "mode " << mode << (encrypting ? " encrypt" : " decrypt");
        }
    }
    // CFB-8 chains byte by byte and has no tail rule, so pieces of 7 bytes must also join without
    // a seam.
    cipher.SetCipherMode(cmCFB8bit);
    cipher.Reset();
    std::vector<std::uint8_t> once = plain;
    cipher.Encrypt(once.data(), once.data(), once.size());
    cipher.Reset();
    std::vector<std::uint8_t> bytewise = plain;
    for (std::size_t i = 0; i < bytewise.size(); i += 7) {
        // 1000 is 142 * 7 + 6, so the last piece is cut to 6 bytes to stay within the buffer.
        cipher.Encrypt(bytewise.data() + i, bytewise.data() + i,
                       std::min<std::size_t>(7, 1000 - i));
    }
    EXPECT_EQ(bytewise, once);
}

TEST_F(TFakeCipherTest, DecryptionInvertsEveryLength) {
    const auto plain = RandomBytes(100, 3);
    for (const TDCP_ciphermode mode : kAllModes) {
        cipher.SetCipherMode(mode);
        // Lengths 0 to 100 cover the empty text, whole blocks up to six, and every possible tail
        // of 1 to 15 bytes.
        for (std::size_t length = 0; length <= plain.size(); ++length) {
            std::vector<std::uint8_t> data(plain.begin(),
                                           plain.begin() + static_cast<std::ptrdiff_t>(length));
            cipher.Reset();
            cipher.Encrypt(data.data(), data.data(), data.size());
            // Decryption must start from the chaining value encryption started from.
            cipher.Reset();
            cipher.Decrypt(data.data(), data.data(), data.size());
            ASSERT_TRUE(std::equal(data.begin(), data.end(), plain.begin()))
                << "mode " << mode << ", " << length << " bytes";
        }
    }
}

TEST_F(TFakeCipherTest, StreamEqualsOneCall) {
    const auto plain = RandomBytes(20000, 4);
    for (const TDCP_ciphermode mode : kAllModes) {
        cipher.SetCipherMode(mode);
        cipher.Reset();
        std::vector<std::uint8_t> once = plain;
        cipher.Encrypt(once.data(), once.data(), once.size());

        cipher.Reset();
        std::istringstream in(std::string(plain.begin(), plain.end()));
        std::ostringstream out;
        // The result is the number of bytes handled. However the stream is divided inside, the
        // output must equal that of the single call above.
        EXPECT_EQ(cipher.EncryptStream(in, out, plain.size()), plain.size());
        EXPECT_EQ(out.str(), std::string(once.begin(), once.end())) << "mode " << mode;

        cipher.Reset();
        std::istringstream back(out.str());
        std::ostringstream restored;
        EXPECT_EQ(cipher.DecryptStream(back, restored, plain.size()), plain.size());
        EXPECT_EQ(restored.str(), std::string(plain.begin(), plain.end())) << "mode " << mode;
    }
}

TEST_F(TFakeCipherTest, StreamReportsWhatItRead) {
    std::istringstream in(std::string(100, 'x'));
    std::ostringstream out;
    // Asking for more than the stream holds is no error: the 100 bytes present are processed and
    // counted.
    EXPECT_EQ(cipher.EncryptStream(in, out, 9000), 100u);
    EXPECT_EQ(out.str().size(), 100u);

    std::istringstream more(std::string(100, 'x'));
    std::ostringstream broken;
    // Set before the call, so the very first write fails, which has to surface as an exception and
    // not as a short count.
    broken.setstate(std::ios::badbit);
    EXPECT_THROW_MSG(cipher.EncryptStream(more, broken, 100), EDCP_cipher,
                     "Unable to write to the output stream");
}

TEST_F(TFakeCipherTest, EncryptStringUsesCfb8AndBase64) {
    cipher.SetCipherMode(cmCBC); // the string operations ignore the mode
    // Zero code units encrypt to 02 bytes as in Cfb8FeedsBackCiphertextBytes;
    // 020202 is "AgIC".
    EXPECT_EQ(cipher.EncryptString(std::u16string(3, u'\0')), u"AgICAgIC");
    // Tells the modes apart. CBC would also turn six zero bytes into 02, but would leave 02 in all
    // 16 bytes of the chain; CFB-8 shifts in just the six ciphertext bytes.
    EXPECT_EQ(CV(), "01010101010101010101020202020202");
    cipher.Reset();
    EXPECT_EQ(cipher.EncryptString(std::u16string(1, u'\0')), u"AgI=");
    EXPECT_EQ(cipher.EncryptString(std::u16string_view()), u"");
    // The length is given because a view built from the literal alone would end at the zero byte
    // and be empty.
    EXPECT_EQ(cipher.EncryptString(std::string_view("\0", 1)), "Ag==");
}

TEST_F(TFakeCipherTest, EncryptStringContinuesTheChain) {
    const std::u16string text = u"Schl\u00FCssel \U0001F511";
    const std::u16string first = cipher.EncryptString(text);
    const std::u16string second = cipher.EncryptString(text);
    EXPECT_NE(first, second);
    cipher.Reset();
    // The two texts must be decrypted in the order they were encrypted, since the second one
    // continues the chain of the first.
    EXPECT_EQ(cipher.DecryptString(first), text);
    EXPECT_EQ(cipher.DecryptString(second), text);
    cipher.Reset();
    // There is no Reset between the two calls, so decryption starts five bytes into the chain. It
    // still works because the fake cipher's key stream depends on CV[1], which stays 01 for the
    // first 15 bytes, and both calls together use 10. A longer text would need a Reset in between.
    EXPECT_EQ(cipher.DecryptString(cipher.EncryptString(std::string_view("8-bit"))), "8-bit");
}

TEST_F(TFakeCipherTest, DecryptStringRefusesBadTextAndKeepsTheChain) {
    const std::string before = CV();
    EXPECT_THROW_MSG(cipher.DecryptString(std::u16string_view(u"A*==")), EConvertError,
                     "Invalid Base64 text");
    EXPECT_THROW_MSG(cipher.DecryptString(std::u16string_view(u"AgI=AgI=")), EConvertError,
                     "Invalid Base64 text");
    // Three bytes are not whole UTF-16 code units.
    EXPECT_THROW_MSG(cipher.DecryptString(std::u16string_view(u"AgIC")), EDCP_cipher,
                     "Invalid length of encrypted text");
    // Refused text must not move the chain, or the next valid text would decrypt wrongly.
    EXPECT_EQ(CV(), before);
}

TEST(TDCP_blockcipher128, RefusesInvalidKeySizes) {
    TFakeBlockCipher cipher;
    const std::uint8_t key[40] = {};
    // Zero, a size that is not a multiple of 4, and two above the maximum of 256. 0xFFFFFFFC is a
    // multiple of 4 and would be -4 as a signed int, so it also catches a signed comparison with
    // the maximum.
    for (const unsigned bits : {0u, 126u, 260u, 0xFFFFFFFCu}) {
        SCOPED_TRACE(bits);
        EXPECT_THROW_MSG(cipher.Init(key, bits, nullptr), EDCP_cipher, "Invalid key size");
        EXPECT_FALSE(cipher.Initialized());
    }
    for (const unsigned bits : {4u, 128u, 256u}) {
        cipher.Init(key, bits, nullptr);
        EXPECT_TRUE(cipher.Initialized()) << bits << " bits";
    }
    // A failed Init on an initialised cipher leaves it uninitialised.
    EXPECT_THROW_MSG(cipher.Init(key, 3, nullptr), EDCP_cipher, "Invalid key size");
    EXPECT_FALSE(cipher.Initialized());
}

TEST(TDCP_blockcipher128, RefusesEveryOperationBeforeInit) {
    TFakeBlockCipher fresh;
    TFakeBlockCipher burnt;
    const std::uint8_t key[16] = {};
    burnt.Init(key, 128, nullptr);
    // Burn must take a keyed cipher back to the state of one that was never keyed.
    burnt.Burn();
    std::uint8_t data[16] = {};
    using TOperation = void (TDCP_blockcipher::*)(const void*, void*, std::size_t);
    // Pointers to members of the base class let one loop try every mode, and the two functions
    // that choose by mode, on both ciphers.
    const TOperation operations[] = {
        &TDCP_blockcipher::EncryptCBC,      &TDCP_blockcipher::DecryptCBC,
        &TDCP_blockcipher::EncryptCFB8bit,  &TDCP_blockcipher::DecryptCFB8bit,
        &TDCP_blockcipher::EncryptCFBblock, &TDCP_blockcipher::DecryptCFBblock,
        &TDCP_blockcipher::EncryptOFB,      &TDCP_blockcipher::DecryptOFB,
        &TDCP_blockcipher::EncryptCTR,      &TDCP_blockcipher::DecryptCTR,
        &TDCP_blockcipher::Encrypt,         &TDCP_blockcipher::Decrypt,
    };
    for (TFakeBlockCipher* cipher : {&fresh, &burnt}) {
        for (const TOperation operation : operations) {
            // Even an empty call reports the state.
            EXPECT_THROW_MSG((cipher->*operation)(data, data, 0), EDCP_blockcipher,
                             "Cipher not initialized");
        }
        EXPECT_THROW_MSG(cipher->Reset(), EDCP_blockcipher, "Cipher not initialized");
        EXPECT_THROW_MSG(cipher->SetIV(data), EDCP_blockcipher, "Cipher not initialized");
        EXPECT_THROW_MSG(cipher->GetIV(data), EDCP_blockcipher, "Cipher not initialized");
        EXPECT_THROW_MSG(cipher->EncryptString(std::u16string_view(u"abc")), EDCP_blockcipher,
                         "Cipher not initialized");
    }
}

TEST(TDCP_blockcipher128, InitUsesTheGivenIvOrTheEncryptedZeroBlock) {
    TFakeBlockCipher cipher;
    // Sets the first byte to 5 and the rest to 0; the fake cipher uses only the first.
    std::uint8_t key[16] = {5};
    std::uint8_t iv[16];
    cipher.Init(key, 128, nullptr);
    cipher.GetIV(iv);
    EXPECT_EQ(ToHex(iv, 16),
              "06060606060606060606060606060606"); // E(0) = 0 + 1 + 5
    const auto given = FromHex("000102030405060708090A0B0C0D0E0F");
    cipher.Init(key, 128, given.data());
    cipher.GetIV(iv);
    EXPECT_EQ(ToHex(iv, 16), ToHex(given));
}

TEST(TDCP_blockcipher128, InitStrTurnsEveryFailureIntoOneError) {
    TFakeBlockCipher cipher;
    // Value-initialised, this hash class offers no digest to make a key from.
    const TDCP_hashclass none{};
    EXPECT_THROW_MSG(cipher.InitStr(std::u16string_view(u"key text"), none), EDCP_cipher,
                     "Unable to allocate sufficient memory for hash digest");
    // A 2-bit digest makes a 2-bit key, which Init refuses; InitStr reports that
    // as well.
    struct TTinyHash : TDCP_hash {
        [[nodiscard]] int GetHashSize() const override { return 2; }
    };
    const TDCP_hashclass tiny{
        2, []() -> std::unique_ptr<TDCP_hash> { return std::make_unique<TTinyHash>(); }};
    EXPECT_THROW_MSG(cipher.InitStr(std::string_view("key text"), tiny), EDCP_cipher,
                     "Unable to allocate sufficient memory for hash digest");
    EXPECT_FALSE(cipher.Initialized());
}

TEST(TDCP_blockcipher128, InitStrKeysWithTheLeadingDigestBits) {
    // The fake cipher keys with the first digest byte: SHA-256 of UTF-16 "abc"
    // starts with 13, so E(0) = 0 + 1 + 0x13 = 14 in every byte.
    TFakeBlockCipher cipher;
    // The digest is taken over UTF-16 code units, two bytes each. The 8-bit text "abc" has another
    // digest, starting with BA, and would give another key.
    cipher.InitStr(std::u16string_view(u"abc"), HashClass<TDCP_sha256>());
    std::uint8_t iv[16];
    cipher.GetIV(iv);
    EXPECT_EQ(ToHex(iv, 16), "14141414141414141414141414141414");
}

} // namespace
} // namespace qv
