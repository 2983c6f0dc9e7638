/*
 * Checks the SHA-256 hash against published digests, against an independent implementation and
 * against itself. A small helper hashes a whole message in one Init, Update, Final pass, and most
 * tests compare its hex text with a fixed string or a second computation. The parameterized suite
 * repeats its tests with the portable and the SHA-instruction engine forced in turn. The engine
 * choice is static state of the hash class, so it reaches the objects the helper creates and has
 * to be put back to Auto afterwards. The remaining tests cover engine agreement, call order, text
 * and stream input, and class queries.
 */
#include "CipherTestSupport.h"
#include "core/cipher/TDCP_sha256.h"
#include "support/TestSupport.h"
#include "support/VectorPathNotes.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace qv {
namespace {

using test::ToHex;

// Uses whichever engine is in force at the time of the call, which lets the callers compare
// engines without passing one in. The result is upper-case hex, so expected digests must be
// written in upper case too.
std::string Sha256Hex(const void* data, std::size_t size) {
    TDCP_sha256 hash;
    std::uint8_t digest[32];
    hash.Init();
    hash.Update(data, size);
    hash.Final(digest);
    return ToHex(digest, sizeof(digest));
}

std::string Sha256Hex(const std::string& text) {
    return Sha256Hex(text.data(), text.size());
}

/// Runs every test of this suite once per compression engine the processor can
/// run.
class TDCP_sha256Engines : public ::testing::TestWithParam<TDCP_sha256::TEngine> {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so the note has to
        // come before it and ForceEngine is never reached with an engine the processor lacks.
        if (GetParam() == TDCP_sha256::TEngine::ShaNi && !TDCP_sha256::ShaNiAvailable()) {
            test::NotePathsLacking(test::TPathFamily::Sha256);
            GTEST_SKIP() << "the processor has no SHA instructions";
        }
        TDCP_sha256::ForceEngine(GetParam());
        test::NotePathRun(test::TPathFamily::Sha256,
                          GetParam() == TDCP_sha256::TEngine::ShaNi ? "SHA" : "portable");
    }
    // Runs after a skipped SetUp as well; setting Auto again is then harmless.
    void TearDown() override { TDCP_sha256::ForceEngine(TDCP_sha256::TEngine::Auto); }
};

TEST_P(TDCP_sha256Engines, MatchesFips180Examples) {
    // FIPS 180-4 / the NIST example values for SHA-256.
    EXPECT_EQ(Sha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // 56 bytes plus the 0x80 byte and the 8-byte length make 65, one more than a block holds, so
    // the padding spills into a second block.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
    EXPECT_EQ(Sha256Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                        "hijklmnoijklmnopjk"
                        "lmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
              "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1");
    // A million bytes are exactly 15625 blocks of 64, so the padding forms a block of its own.
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
    EXPECT_TRUE(TDCP_sha256::ClassSelfTest());
}

TEST_P(TDCP_sha256Engines, PadsAtTheBlockBoundaries) {
    // Message byte i is (7i + 3) mod 256. 55 bytes leave just room for 0x80 and
    // the length, 56 need an extra block, 64 fill one exactly. Digests from an
    // independent implementation (Python's hashlib).
    struct TCase {
        std::size_t length;
        const char* digest;
    };
    // 119 and 120 repeat the 55/56 edge one block later: 119 + 9 = 128 fills two blocks exactly,
    // while 120 + 9 = 129 needs a third.
    constexpr TCase cases[] = {
        {55, "E7313D333C272E639F790978283F9EB392E843D0F29B7016828BB1DAA4AAC70B"},
        {56, "4324D65F3C103567F5589C710BC08F8523F929A9272E3AF36FC968E52ABC6C27"},
        {57, "35DF609437DCFEA3279283AB79FD554E2BF78F8F7AE2DE532D8EE300B09E8F73"},
        {63, "81C80242132F230C3BD41B3E63BBCFF16107339549214A99614FF26664625055"},
        {64, "39E3D7B6B5D075D37D053AD89B24B41BEF4F3C29760C84447CAB3F3BE1882241"},
        {65, "AACCA6FF74FDBB296D165A45CECFA04E5127BC008770FBBDD48006F2D2FAE95E"},
        {119, "9CE7368E4DAF32341631B492E80359DC9F594B48453CD0DD5BF0B19279CC177E"},
        {120, "7836B787757E95E58B3CA5AEC90B1B004E8DEBA1E50E9675AF9CABF1A13A04B5"},
    };
    for (const TCase& c : cases) {
        std::vector<std::uint8_t> message(c.length);
        for (std::size_t i = 0; i < message.size(); ++i) {
            // The cast does the reduction modulo 256: byte 36 is 255, and byte 37 is 262 - 256 =
            // 6.
            message[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        EXPECT_EQ(Sha256Hex(message.data(), message.size()), c.digest) << c.length << " bytes";
    }
}

TEST_P(TDCP_sha256Engines, PiecesGiveTheDigestOfOneCall) {
    const std::vector<std::uint8_t> message = test::RandomBytes(1000, 42);
    const std::string whole = Sha256Hex(message.data(), message.size());
    // 63 and 65 make the piece edges drift across the block edges, 64 stays aligned with them, and
    // 200 brings several blocks plus a remainder in one call. The element type is spelled out as
    // size_t because std::min below needs both arguments of one type.
    for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
        TDCP_sha256 hash;
        hash.Init();
        for (std::size_t pos = 0; pos < message.size(); pos += piece) {
            hash.Update(message.data() + pos, std::min(piece, message.size() - pos));
        }
        std::uint8_t digest[32];
        hash.Final(digest);
        EXPECT_EQ(ToHex(digest, 32), whole) << "pieces of " << piece;
    }
}

// The empty first argument leaves out the instantiation prefix, so the engine name from the lambda
// is the only suffix that tells the runs apart, as in PadsAtTheBlockBoundaries/ShaNi.
INSTANTIATE_TEST_SUITE_P(, TDCP_sha256Engines,
                         ::testing::Values(TDCP_sha256::TEngine::Portable,
                                           TDCP_sha256::TEngine::ShaNi),
                         [](const auto& param) {
                             return param.param == TDCP_sha256::TEngine::ShaNi ? "ShaNi"
                                                                               : "Portable";
                         });

// Comparing engines shows only that they agree; the fixed digests above tie both to the standard.
// The range covers each possible tail length after zero to three full blocks.
TEST(TDCP_sha256, EnginesAgreeOnEveryLengthUpTo300) {
    if (!TDCP_sha256::ShaNiAvailable()) {
        test::NotePathsLacking(test::TPathFamily::Sha256);
        GTEST_SKIP() << "the processor has no SHA instructions";
    }
    test::NotePathRun(test::TPathFamily::Sha256, "portable");
    test::NotePathRun(test::TPathFamily::Sha256, "SHA");
    // The fixed seed gives the same messages on each run, so a failing length can be reproduced.
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 300; ++length) {
        std::vector<std::uint8_t> message(length);
        for (auto& byte : message) {
            byte = static_cast<std::uint8_t>(random());
        }
        // This test does not use the fixture, so it switches engines itself, before each digest.
        TDCP_sha256::ForceEngine(TDCP_sha256::TEngine::Portable);
        const std::string portable = Sha256Hex(message.data(), message.size());
        TDCP_sha256::ForceEngine(TDCP_sha256::TEngine::ShaNi);
        const std::string shaNi = Sha256Hex(message.data(), message.size());
        ASSERT_EQ(portable, shaNi) << length << " bytes";
    }
    TDCP_sha256::ForceEngine(TDCP_sha256::TEngine::Auto);
}

// Final and Burn both end the initialized state, even in the middle of a message, and only a new
// Init opens the object again.
TEST(TDCP_sha256, RefusesUseWithoutInit) {
    TDCP_sha256 hash;
    std::uint8_t digest[32];
    EXPECT_THROW_MSG(hash.Update("a", 1), EDCP_hash, "Hash not initialized");
    EXPECT_THROW_MSG(hash.Final(digest), EDCP_hash, "Hash not initialized");
    hash.Init();
    hash.Final(digest);
    EXPECT_FALSE(hash.Initialized());
    EXPECT_THROW_MSG(hash.Final(digest), EDCP_hash, "Hash not initialized");
    hash.Init();
    hash.Update("abc", 3);
    hash.Burn();
    EXPECT_THROW_MSG(hash.Update("a", 1), EDCP_hash, "Hash not initialized");
}

TEST(TDCP_sha256, HashesUtf16TextAsLittleEndianUnits) {
    TDCP_sha256 hash;
    std::uint8_t digest[32];
    hash.Init();
    // Three UTF-16 units feed six bytes, so this digest differs from the 8-bit "abc" below, which
    // feeds three.
    hash.UpdateStr(std::u16string_view(u"abc"));
    hash.Final(digest);
    // SHA-256 of the six bytes 61 00 62 00 63 00.
    EXPECT_EQ(ToHex(digest, 32),
              "13E228567E8249FCE53337F25D7970DE3BD68AB2653424C7B8F9FD05E33CAEDF");
    hash.Init();
    hash.UpdateStr(std::string_view("abc"));
    hash.Final(digest);
    EXPECT_EQ(ToHex(digest, 32),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(TDCP_sha256, UpdateStreamFeedsWhatItReads) {
    const std::string text(20000, 'q');
    // The extra tail proves that the size argument is a limit: had any of it been read, the digest
    // would not match that of the text alone.
    std::istringstream stream(text + "tail not hashed");
    TDCP_sha256 hash;
    std::uint8_t digest[32];
    hash.Init();
    EXPECT_EQ(hash.UpdateStream(stream, text.size()), text.size());
    hash.Final(digest);
    EXPECT_EQ(ToHex(digest, 32), Sha256Hex(text));

    // A stream that ends before the limit is no error; the return value reports the 3 bytes
    // actually hashed.
    std::istringstream shortStream("abc");
    hash.Init();
    EXPECT_EQ(hash.UpdateStream(shortStream, 100), 3u);
    hash.Final(digest);
    EXPECT_EQ(ToHex(digest, 32), Sha256Hex("abc"));
}

TEST(TDCP_sha256, AnswersItsClassQueries) {
    const TDCP_sha256 hash;
    // Asking through the base reference checks what code that knows only TDCP_hash gets. No Init
    // is needed, and the hash size is in bits: 256 for the 32-byte digest.
    const TDCP_hash& base = hash;
    EXPECT_EQ(base.GetId(), 28);
    EXPECT_EQ(base.GetAlgorithm(), "SHA256");
    EXPECT_EQ(base.GetHashSize(), 256);
    EXPECT_TRUE(base.SelfTest());
    EXPECT_EQ(HashClass<TDCP_sha256>().HashSize, 256);
}

} // namespace
} // namespace qv
