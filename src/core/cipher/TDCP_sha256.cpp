/*
 * Computes SHA-256 with one of two interchangeable compression routines, a portable one and one
 * for the x86 SHA instructions. Init loads the starting state, Update counts the bits and
 * compresses each complete 64-byte block, and Final pads, writes the digest and burns the object,
 * so another digest needs another Init. HashBuffer holds the unprocessed tail and Index its
 * length. The routine is chosen once for the whole process and can be switched by ForceEngine;
 * both take and return the state as the same eight words.
 */
#include "core/cipher/TDCP_sha256.h"

#include "core/base/SecureWipe.h"
#include "core/simd/Isa.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define QV_SHA256_X86 1
#include <immintrin.h>
#endif

namespace qv {

namespace {

// clang-format off
// FIPS 180-4 section 4.2.2: the round constants K0..K63.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};
// FIPS 180-4 section 5.3.3: the initial hash value H(0).
constexpr std::array<std::uint32_t, 8> kInitial = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};
// clang-format on

inline std::uint32_t LoadBe(const std::uint8_t* p) {
    // The most significant byte comes first: 61 62 63 80 loads as 0x61626380.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline void StoreBe(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

/// The portable compression of FIPS 180-4 section 6.2.2 over Count blocks.
void CompressPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t w[64];
    for (; count > 0; --count, blocks += 64) {
        for (unsigned t = 0; t < 16; ++t) {
            w[t] = LoadBe(blocks + 4 * t);
        }
        // Each further word depends on words up to 16 places back, so the schedule has to be
        // filled in ascending order.
        for (unsigned t = 16; t < 64; ++t) {
            const std::uint32_t s0 =
                std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 =
                std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (unsigned t = 0; t < 64; ++t) {
            // Sums wrap modulo 2^32, as the algorithm requires, which is why all the words are
            // unsigned 32-bit.
            const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +
                                     ((e & f) ^ (~e & g)) + kRound[t] + w[t];
            const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) +
                                     ((a & b) ^ (a & c) ^ (b & c));
            // The order matters: e must take the old d before d is replaced by c, and a is
            // assigned last because b needs its old value.
            h = g, g = f, f = e, e = d + t1;
            d = c, c = b, b = a, a = t1 + t2;
        }
        // The block's result is added to the state it started from, and the sum is the input state
        // of the next block.
        state[0] += a, state[1] += b, state[2] += c, state[3] += d;
        state[4] += e, state[5] += f, state[6] += g, state[7] += h;
    }
    // The message schedule is derived from the message: do not leave it on the
    // stack.
    SecureWipe(w, sizeof(w));
}

#ifdef QV_SHA256_X86

/// The compression with the processor's SHA extensions (sha256rnds2,
/// sha256msg1, sha256msg2): the state is kept as the register pair ABEF / CDGH
/// that the instructions expect, and the schedule is formed four words at a
/// time.
__attribute__((target("sha,sse4.1,ssse3"))) void
CompressShaNi(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // Reverses the bytes within each 32-bit lane, the vector form of LoadBe: byte 0 of the result
    // comes from byte 3, byte 1 from byte 2.
    const __m128i byteSwap = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);
    // Unaligned loads, because the caller's state array promises no 16-byte alignment.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));        // DCBA
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)); // HGFE
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                                            // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);                                      // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                              // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                   // CDGH
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefSave = state0;
        const __m128i cdghSave = state1;
        // A ring of four vectors holding the 16 most recent schedule words; group g of four rounds
        // uses slot g & 3.
        __m128i msg[4];
        for (int i = 0; i < 4; ++i) {
            msg[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteSwap);
        }
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            // Words 4g+16 .. 4g+19 of the schedule, from the four groups g .. g+3.
            __m128i next = msg[g & 3];
            // Groups 12 to 15 use words 48 to 63, which groups 8 to 11 have already produced, so
            // no more are formed.
            if (g < 12) {
                // For word t this gives W[t-16] + s0(W[t-15]), with s0 as in CompressPortable.
                next = _mm_sha256msg1_epu32(msg[g & 3], msg[(g + 1) & 3]);
                // Shifting the two newest groups by one word lines up W[t-7]: for g = 0 these are
                // words 9 to 12.
                next = _mm_add_epi32(next, _mm_alignr_epi8(msg[(g + 3) & 3], msg[(g + 2) & 3], 4));
                // Adds s1(W[t-2]). The upper two words depend on the lower two of the same group,
                // which the instruction resolves itself.
                next = _mm_sha256msg2_epu32(next, msg[(g + 3) & 3]);
            }
            // The aligned load relies on the alignas(16) of kRound; each group advances by four
            // words, which is 16 bytes.
            __m128i wk = _mm_add_epi32(
                msg[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            // Does two rounds with the lower two words of wk. The result is the new ABEF, and the
            // old ABEF serves as the new CDGH, so the two variables swap roles.
            state1 = _mm_sha256rnds2_epu32(state1, state0, wk);
            // Moves the upper two words down for the second pair of rounds, after which state0 is
            // ABEF again.
            wk = _mm_shuffle_epi32(wk, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, wk);
            // The slot may be overwritten only now, after wk has taken its old words; group g + 4
            // reads the new ones.
            msg[g & 3] = next;
        }
        state0 = _mm_add_epi32(state0, abefSave);
        state1 = _mm_add_epi32(state1, cdghSave);
    }
    // Undoes the initial rearrangement, so the caller sees the words in the order a to h that
    // CompressPortable also uses.
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

bool DetectShaNi() noexcept {
    return UseShaNi();
}

#else

// Keeps the name defined for the selection code. It is not chosen here, because DetectShaNi
// answers false.
void CompressShaNi(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    CompressPortable(state, blocks, count);
}

bool DetectShaNi() noexcept {
    return false;
}

#endif

using TCompress = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

bool ShaNiPresent() noexcept {
    // Detection runs once, at the first call, and the language guarantees that concurrent first
    // calls wait for it.
    static const bool present = DetectShaNi();
    return present;
}

std::atomic<TCompress>& CompressRoutine() noexcept {
    // A local static is ready at its first use, even from the initialisation of another static
    // object. It is atomic so that ForceEngine can switch routines while other threads hash.
    static std::atomic<TCompress> routine{ShaNiPresent() ? &CompressShaNi : &CompressPortable};
    return routine;
}

} // namespace

void TDCP_sha256::ForceEngine(TEngine Engine) noexcept {
    const bool useShaNi = Engine == TEngine::ShaNi || (Engine == TEngine::Auto && ShaNiPresent());
    // Asking for ShaNi on a processor without it selects the portable routine instead of failing.
    CompressRoutine().store(useShaNi && ShaNiPresent() ? &CompressShaNi : &CompressPortable);
}

bool TDCP_sha256::ShaNiAvailable() noexcept {
    return ShaNiPresent();
}

TDCP_sha256::~TDCP_sha256() {
    TDCP_sha256::Burn(); // this class's own: a derived part is already gone
}

void TDCP_sha256::Compress(const std::uint8_t* Blocks, std::size_t Count) {
    // Relaxed order suffices, since the pointer leads to code and no other data is published with
    // it. One load serves all Count blocks.
    CompressRoutine().load(std::memory_order_relaxed)(CurrentHash.data(), Blocks, Count);
}

void TDCP_sha256::Init() {
    // Discards a digest that was begun and not finished; the flag is set afterwards because Burn
    // clears it.
    Burn();
    CurrentHash = kInitial;
    fInitialized = true;
}

void TDCP_sha256::Burn() {
    LenHi = 0;
    LenLo = 0;
    Index = 0;
    SecureWipe(HashBuffer.data(), HashBuffer.size());
    SecureWipe(CurrentHash.data(), sizeof(CurrentHash));
    fInitialized = false;
}

void TDCP_sha256::Update(const void* Buffer, std::size_t Size) {
    if (!fInitialized) {
        throw EDCP_hash("Hash not initialized");
    }
    // The 64-bit message length in bits, kept as two halves (FIPS 180-4 limits it
    // to 2^64 - 1).
    const std::uint64_t bits =
        ((std::uint64_t{LenHi} << 32) | LenLo) + (static_cast<std::uint64_t>(Size) << 3);
    // Size 0x20000000 is 2^32 bits, which leaves LenHi at 1 and LenLo at 0.
    LenHi = static_cast<std::uint32_t>(bits >> 32);
    LenLo = static_cast<std::uint32_t>(bits);

    const auto* in = static_cast<const std::uint8_t*>(Buffer);
    if (Index > 0) {
        // Tops up a block begun earlier. With Index 60 and Size 200, 4 bytes complete it, three
        // blocks follow from the caller's buffer, and the last 4 bytes leave Index at 4.
        const std::size_t take = std::min<std::size_t>(Size, 64 - Index);
        std::memcpy(HashBuffer.data() + Index, in, take);
        Index += static_cast<std::uint32_t>(take);
        in += take;
        Size -= take;
        if (Index < 64) {
            return;
        }
        Compress(HashBuffer.data(), 1);
        SecureWipe(HashBuffer.data(), HashBuffer.size());
        Index = 0;
    }
    // Whole blocks straight from the caller's buffer; only a tail is copied.
    if (Size >= 64) {
        Compress(in, Size / 64);
        in += Size / 64 * 64;
        Size %= 64;
    }
    if (Size > 0) {
        std::memcpy(HashBuffer.data(), in, Size);
        // Index is below 64 whenever Update returns; Final depends on that.
        Index = static_cast<std::uint32_t>(Size);
    }
}

void TDCP_sha256::Final(void* Digest) {
    if (!fInitialized) {
        throw EDCP_hash("Hash not initialized");
    }
    // There is always room for this marker byte, as a full buffer has already been compressed.
    HashBuffer[Index] = 0x80;
    std::memset(HashBuffer.data() + Index + 1, 0, 63 - Index);
    // The length needs bytes 56 to 63. With Index 55 the marker lands on byte 55 and one block is
    // enough; with Index 56 a second block is required.
    if (Index >= 56) {
        // No room for the length: this block closes with padding only.
        Compress(HashBuffer.data(), 1);
        std::memset(HashBuffer.data(), 0, HashBuffer.size());
    }
    // Big-endian with the high half first: for a message of 3 bytes the block ends in 18 hex,
    // which is 24 bits.
    StoreBe(HashBuffer.data() + 56, LenHi);
    StoreBe(HashBuffer.data() + 60, LenLo);
    Compress(HashBuffer.data(), 1);
    auto* out = static_cast<std::uint8_t*>(Digest);
    for (unsigned i = 0; i < 8; ++i) {
        StoreBe(out + 4 * i, CurrentHash[i]);
    }
    Burn();
}

bool TDCP_sha256::ClassSelfTest() {
    struct TCase {
        const char* message;
        std::uint8_t digest[32];
    };
    // clang-format off
    static constexpr TCase kCases[] = {
        {"abc",
         {0xBA, 0x78, 0x16, 0xBF, 0x8F, 0x01, 0xCF, 0xEA, 0x41, 0x41, 0x40, 0xDE, 0x5D, 0xAE, 0x22, 0x23,
          0xB0, 0x03, 0x61, 0xA3, 0x96, 0x17, 0x7A, 0x9C, 0xB4, 0x10, 0xFF, 0x61, 0xF2, 0x00, 0x15, 0xAD}},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         {0x24, 0x8D, 0x6A, 0x61, 0xD2, 0x06, 0x38, 0xB8, 0xE5, 0xC0, 0x26, 0x93, 0x0C, 0x3E, 0x60, 0x39,
          0xA3, 0x3C, 0xE4, 0x59, 0x64, 0xFF, 0x21, 0x67, 0xF6, 0xEC, 0xED, 0xD4, 0x19, 0xDB, 0x06, 0xC1}},
    };
    // clang-format on
    bool passed = true;
    // The 3-byte message fits one padded block, while the 56-byte one takes the extra-block branch
    // of Final. The test exercises whichever routine is selected at the time, so checking both
    // means calling ForceEngine before each run.
    for (const TCase& test : kCases) {
        TDCP_sha256 hash;
        std::uint8_t digest[32];
        hash.Init();
        hash.UpdateStr(std::string_view(test.message));
        hash.Final(digest);
        passed = passed && std::memcmp(digest, test.digest, 32) == 0;
    }
    return passed;
}

} // namespace qv
