#include "core/cipher/TDCP_twofish.h"

#include "core/base/SecureWipe.h"
#include "core/simd/Isa.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#include <mutex>

namespace qv {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define QV_FORCE_INLINE [[gnu::always_inline]] inline
#else
#define QV_FORCE_INLINE inline
#endif

using TTable = std::array<std::uint32_t, 256>;

// The class-wide tables of the Twofish paper (section 4.3.5 and 4.3.2): the
// byte permutations q0 and q1, and the MDS matrix columns applied to the q-box
// that ends each byte path of h.
struct TFixedTables {
    std::array<std::uint8_t, 256> q0;
    std::array<std::uint8_t, 256> q1;
    std::array<TTable, 4> mds;
};

// clang-format off
// The 4-bit permutations t0..t3 from which q0 and q1 are built.
constexpr std::uint8_t kQ0t[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
};
constexpr std::uint8_t kQ1t[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
};
// The MDS matrix (over GF(2^8) modulo x^8+x^6+x^5+x^3+1) and the Reed-Solomon matrix (modulo
// x^8+x^6+x^3+x^2+1).
constexpr std::uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B},
    {0x5B, 0xEF, 0xEF, 0x01},
    {0xEF, 0x5B, 0x01, 0xEF},
    {0xEF, 0x01, 0xEF, 0x5B},
};
constexpr std::uint8_t kRs[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
};
// clang-format on

constexpr unsigned kMdsPoly = 0x169;
constexpr unsigned kRsPoly = 0x14D;

std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b, unsigned poly) {
    unsigned x = a;
    unsigned result = 0;
    for (unsigned bits = b; bits != 0; bits >>= 1) {
        if ((bits & 1) != 0) {
            result ^= x;
        }
        x <<= 1;
        if ((x & 0x100) != 0) {
            x ^= poly;
        }
    }
    return static_cast<std::uint8_t>(result);
}

std::uint8_t Ror4(unsigned x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 0xF);
}

/// The q permutation built from its four 4-bit tables (Twofish paper,
/// section 4.3.5).
std::uint8_t QPermute(const std::uint8_t (&t)[4][16], unsigned x) {
    unsigned a = x >> 4;
    unsigned b = x & 0xF;
    unsigned a1 = a ^ b;
    unsigned b1 = (a ^ Ror4(b) ^ (8 * a)) & 0xF;
    a = t[0][a1];
    b = t[1][b1];
    a1 = a ^ b;
    b1 = (a ^ Ror4(b) ^ (8 * a)) & 0xF;
    return static_cast<std::uint8_t>(16 * t[3][b1] + t[2][a1]);
}

/// The MDS column `column` times the byte y, as the word of the four product
/// bytes.
std::uint32_t MdsColumn(unsigned column, std::uint8_t y) {
    std::uint32_t word = 0;
    for (unsigned row = 0; row < 4; ++row) {
        word |= std::uint32_t{GfMultiply(kMds[row][column], y, kMdsPoly)} << (8 * row);
    }
    return word;
}

const TFixedTables& FixedTables() {
    static const TFixedTables tables = [] {
        TFixedTables t{};
        for (unsigned x = 0; x < 256; ++x) {
            t.q0[x] = QPermute(kQ0t, x);
            t.q1[x] = QPermute(kQ1t, x);
        }
        // Byte paths 0..3 of h end in q1, q0, q1, q0 before the MDS multiplication.
        for (unsigned x = 0; x < 256; ++x) {
            t.mds[0][x] = MdsColumn(0, t.q1[x]);
            t.mds[1][x] = MdsColumn(1, t.q0[x]);
            t.mds[2][x] = MdsColumn(2, t.q1[x]);
            t.mds[3][x] = MdsColumn(3, t.q0[x]);
        }
        return t;
    }();
    return tables;
}

inline std::uint8_t ByteOf(std::uint32_t word, unsigned index) {
    return static_cast<std::uint8_t>(word >> (8 * index));
}

/// The q-box chain of h for byte position j up to (not including) the final MDS
/// step, for a list L of k key words (L[0] applied last). Returns the byte that
/// enters the MDS column j.
std::uint8_t HBytePath(const TFixedTables& t, unsigned j, std::uint8_t y, const std::uint32_t* L,
                       unsigned k) {
    // Columns: the q-box used at each stage, from the k = 4 stage down to the
    // last (L[0]) stage.
    const auto& q0 = t.q0;
    const auto& q1 = t.q1;
    const std::array<const std::array<std::uint8_t, 256>*, 4> stage4 = {&q1, &q0, &q0, &q1};
    const std::array<const std::array<std::uint8_t, 256>*, 4> stage3 = {&q1, &q1, &q0, &q0};
    const std::array<const std::array<std::uint8_t, 256>*, 4> stage2 = {&q0, &q1, &q0, &q1};
    const std::array<const std::array<std::uint8_t, 256>*, 4> stage1 = {&q0, &q0, &q1, &q1};
    if (k == 4) {
        y = static_cast<std::uint8_t>((*stage4[j])[y] ^ ByteOf(L[3], j));
    }
    if (k >= 3) {
        y = static_cast<std::uint8_t>((*stage3[j])[y] ^ ByteOf(L[2], j));
    }
    y = static_cast<std::uint8_t>((*stage2[j])[y] ^ ByteOf(L[1], j));
    y = static_cast<std::uint8_t>((*stage1[j])[y] ^ ByteOf(L[0], j));
    return y;
}

/// The function h of the paper (section 4.3.2) on the word X with the list L of
/// k words.
std::uint32_t H(const TFixedTables& t, std::uint32_t X, const std::uint32_t* L, unsigned k) {
    std::uint32_t z = 0;
    for (unsigned j = 0; j < 4; ++j) {
        z ^= t.mds[j][HBytePath(t, j, ByteOf(X, j), L, k)];
    }
    return z;
}

// Whole-word copies on little-endian machines: the byte-wise form, merged by the compiler, ends
// up as shifts and ors through the stack in the CBC loops.
QV_FORCE_INLINE std::uint32_t LoadLe(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    } else {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
}

QV_FORCE_INLINE void StoreLe(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof(v));
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
        p[3] = static_cast<std::uint8_t>(v >> 24);
    }
}

using TSbox = std::array<std::array<std::uint32_t, 256>, 4>;
using TSubKeys = std::array<std::uint32_t, 40>;

/// x, computed where written: the compiler may not fold it back into a longer sum, which would
/// put the subkey's addition after the later operand instead of beside it.
QV_FORCE_INLINE std::uint32_t Early(std::uint32_t x) {
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(x));
#endif
    return x;
}

// g(X) and g(ROL(X, 8)) through the full-keyed tables: four look-ups and three
// xors each. The table offsets are added in pointer width so that they fold into
// the load's displacement instead of costing an add on the round's critical path.
QV_FORCE_INLINE std::uint32_t G0(const std::uint32_t* s, std::uint32_t x) {
    return (s[std::size_t{x & 0xFF}] ^ s[256 + std::size_t{(x >> 8) & 0xFF}]) ^
           (s[512 + std::size_t{(x >> 16) & 0xFF}] ^ s[768 + std::size_t{x >> 24}]);
}

QV_FORCE_INLINE std::uint32_t G1(const std::uint32_t* s, std::uint32_t x) {
    return (s[std::size_t{x >> 24}] ^ s[256 + std::size_t{x & 0xFF}]) ^
           (s[512 + std::size_t{(x >> 8) & 0xFF}] ^ s[768 + std::size_t{(x >> 16) & 0xFF}]);
}

#define QV_G0(x) G0(s, x)
#define QV_G1(x) G1(s, x)

// Two rounds of encryption (rounds r and r + 1) on the words a, b, c, d. The word that takes
// no rotation after its xor (d, then b) is ready a step earlier, so g of it (t1) is too: the
// subkey is added to t1 while t0 is still on its way.
#define QV_ENC_PAIR(r)                                                                             \
    do {                                                                                           \
        std::uint32_t t0 = QV_G0(a);                                                               \
        std::uint32_t t1 = QV_G1(b);                                                               \
        c = std::rotr(c ^ (t0 + Early(t1 + K[2 * (r) + 8])), 1);                                   \
        d = std::rotl(d, 1) ^ (t0 + Early(2 * t1 + K[2 * (r) + 9]));                               \
        t0 = QV_G0(c);                                                                             \
        t1 = QV_G1(d);                                                                             \
        a = std::rotr(a ^ (t0 + Early(t1 + K[2 * (r) + 10])), 1);                                  \
        b = std::rotl(b, 1) ^ (t0 + Early(2 * t1 + K[2 * (r) + 11]));                              \
    } while (false)

#define QV_DEC_PAIR(r)                                                                             \
    do {                                                                                           \
        std::uint32_t t0 = QV_G0(c);                                                               \
        std::uint32_t t1 = QV_G1(d);                                                               \
        a = std::rotl(a, 1) ^ (t0 + t1 + K[2 * (r) + 10]);                                         \
        b = std::rotr(b ^ (t0 + 2 * t1 + K[2 * (r) + 11]), 1);                                     \
        t0 = QV_G0(a);                                                                             \
        t1 = QV_G1(b);                                                                             \
        c = std::rotl(c, 1) ^ (t0 + t1 + K[2 * (r) + 8]);                                          \
        d = std::rotr(d ^ (t0 + 2 * t1 + K[2 * (r) + 9]), 1);                                      \
    } while (false)

/// Encrypts the block words a..d (already loaded, not yet whitened) in place;
/// the results are the output words in order.
QV_FORCE_INLINE void EncryptWords(const TSbox& sbox, const TSubKeys& K, std::uint32_t& w0,
                                  std::uint32_t& w1, std::uint32_t& w2, std::uint32_t& w3) {
    // One base address for the four consecutive tables leaves registers for the block.
    const std::uint32_t* s = sbox[0].data();
    std::uint32_t a = w0 ^ K[0];
    std::uint32_t b = w1 ^ K[1];
    std::uint32_t c = w2 ^ K[2];
    std::uint32_t d = w3 ^ K[3];
    QV_ENC_PAIR(0);
    QV_ENC_PAIR(2);
    QV_ENC_PAIR(4);
    QV_ENC_PAIR(6);
    QV_ENC_PAIR(8);
    QV_ENC_PAIR(10);
    QV_ENC_PAIR(12);
    QV_ENC_PAIR(14);
    // The last round's swap is undone: the output starts with the words the last
    // round left.
    w0 = c ^ K[4];
    w1 = d ^ K[5];
    w2 = a ^ K[6];
    w3 = b ^ K[7];
}

inline void DecryptWords(const TSbox& sbox, const TSubKeys& K, std::uint32_t& w0, std::uint32_t& w1,
                         std::uint32_t& w2, std::uint32_t& w3) {
    // One base address for the four consecutive tables leaves registers for the block.
    const std::uint32_t* s = sbox[0].data();
    std::uint32_t c = w0 ^ K[4];
    std::uint32_t d = w1 ^ K[5];
    std::uint32_t a = w2 ^ K[6];
    std::uint32_t b = w3 ^ K[7];
    QV_DEC_PAIR(14);
    QV_DEC_PAIR(12);
    QV_DEC_PAIR(10);
    QV_DEC_PAIR(8);
    QV_DEC_PAIR(6);
    QV_DEC_PAIR(4);
    QV_DEC_PAIR(2);
    QV_DEC_PAIR(0);
    w0 = a ^ K[0];
    w1 = b ^ K[1];
    w2 = c ^ K[2];
    w3 = d ^ K[3];
}

void LoadBlock(const std::uint8_t* p, std::uint32_t* w) {
    for (unsigned i = 0; i < 4; ++i) {
        w[i] = LoadLe(p + 4 * i);
    }
}

void StoreBlock(std::uint8_t* p, const std::uint32_t* w) {
    for (unsigned i = 0; i < 4; ++i) {
        StoreLe(p + 4 * i, w[i]);
    }
}

/// CBC encryption of Count whole blocks with the chaining value kept in registers throughout:
/// the rounds of one block wait on the previous block, so the chain's latency is the cost.
QV_FORCE_INLINE void CbcEncryptBlocks(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv,
                                      const std::uint8_t* in, std::uint8_t* out,
                                      std::size_t count) {
    std::uint32_t w0 = cv[0], w1 = cv[1], w2 = cv[2], w3 = cv[3];
    for (; count > 0; --count, in += 16, out += 16) {
        w0 ^= LoadLe(in);
        w1 ^= LoadLe(in + 4);
        w2 ^= LoadLe(in + 8);
        w3 ^= LoadLe(in + 12);
        EncryptWords(sbox, K, w0, w1, w2, w3);
        StoreLe(out, w0);
        StoreLe(out + 4, w1);
        StoreLe(out + 8, w2);
        StoreLe(out + 12, w3);
    }
    cv[0] = w0, cv[1] = w1, cv[2] = w2, cv[3] = w3;
}

void CbcEncryptPortable(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv,
                        const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    CbcEncryptBlocks(sbox, K, cv, in, out, count);
}

// One decryption half-round of block j: g of its words x and y updates u and v.
#define QV_DEC_HALF(j, x, y, u, v, kx, ky)                                                         \
    do {                                                                                           \
        const std::uint32_t t0 = QV_G0(x##j);                                                      \
        const std::uint32_t t1 = QV_G1(y##j);                                                      \
        u##j = std::rotl(u##j, 1) ^ (t0 + t1 + (kx));                                              \
        v##j = std::rotr(v##j ^ (t0 + 2 * t1 + (ky)), 1);                                          \
    } while (false)

#define QV_DEC_HALF4(x, y, u, v, kx, ky)                                                           \
    do {                                                                                           \
        QV_DEC_HALF(0, x, y, u, v, kx, ky);                                                        \
        QV_DEC_HALF(1, x, y, u, v, kx, ky);                                                        \
        QV_DEC_HALF(2, x, y, u, v, kx, ky);                                                        \
        QV_DEC_HALF(3, x, y, u, v, kx, ky);                                                        \
    } while (false)

#define QV_DEC_LOAD(j)                                                                             \
    std::uint32_t c##j = LoadLe(in + 16 * (j)) ^ K[4];                                             \
    std::uint32_t d##j = LoadLe(in + 16 * (j) + 4) ^ K[5];                                         \
    std::uint32_t a##j = LoadLe(in + 16 * (j) + 8) ^ K[6];                                         \
    std::uint32_t b##j = LoadLe(in + 16 * (j) + 12) ^ K[7]

// Block j's plaintext: its decrypted words xored with the ciphertext before it (p0..p3 for the
// first block of the group, read from in for the others).
#define QV_DEC_STORE(j, p0, p1, p2, p3)                                                            \
    do {                                                                                           \
        StoreLe(out + 16 * (j), a##j ^ K[0] ^ (p0));                                               \
        StoreLe(out + 16 * (j) + 4, b##j ^ K[1] ^ (p1));                                           \
        StoreLe(out + 16 * (j) + 8, c##j ^ K[2] ^ (p2));                                           \
        StoreLe(out + 16 * (j) + 12, d##j ^ K[3] ^ (p3));                                          \
    } while (false)

#define QV_DEC_STORE_CHAINED(j)                                                                    \
    do {                                                                                           \
        const std::uint8_t* before = in + 16 * ((j)-1);                                            \
        QV_DEC_STORE(j, LoadLe(before), LoadLe(before + 4), LoadLe(before + 8),                    \
                     LoadLe(before + 12));                                                         \
    } while (false)

/// CBC decryption of whole blocks, four independent blocks at a time: each block's rounds form
/// one chain of table look-ups, and four chains keep the load units busy where one leaves them
/// waiting. Outputs are written last to first, so that in may equal out: each block reads the
/// ciphertext before it while that is still unwritten. count is a multiple of 4; cv enters as the
/// chaining value and leaves as the last ciphertext block.
#define QV_CBC_DECRYPT4_BODY                                                                       \
    const std::uint32_t* s = sbox[0].data();                                                       \
    for (; count >= 4; count -= 4, in += 64, out += 64) {                                          \
        QV_DEC_LOAD(0);                                                                            \
        QV_DEC_LOAD(1);                                                                            \
        QV_DEC_LOAD(2);                                                                            \
        QV_DEC_LOAD(3);                                                                            \
        for (std::size_t r = 16; r > 0;) {                                                         \
            r -= 2;                                                                                \
            QV_DEC_HALF4(c, d, a, b, K[2 * r + 10], K[2 * r + 11]);                                \
            QV_DEC_HALF4(a, b, c, d, K[2 * r + 8], K[2 * r + 9]);                                  \
        }                                                                                          \
        const std::uint32_t n0 = LoadLe(in + 48), n1 = LoadLe(in + 52);                            \
        const std::uint32_t n2 = LoadLe(in + 56), n3 = LoadLe(in + 60);                            \
        QV_DEC_STORE_CHAINED(3);                                                                   \
        QV_DEC_STORE_CHAINED(2);                                                                   \
        QV_DEC_STORE_CHAINED(1);                                                                   \
        QV_DEC_STORE(0, cv[0], cv[1], cv[2], cv[3]);                                               \
        cv[0] = n0, cv[1] = n1, cv[2] = n2, cv[3] = n3;                                            \
    }

void CbcDecrypt4Portable(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv,
                         const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    QV_CBC_DECRYPT4_BODY
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_TWOFISH_BMI2 1

/// Entry Offset + index of the four consecutive tables at s. The offset rides in the load's
/// displacement; left to itself the compiler adds it to the index first, one more step on the
/// round's critical path.
template <unsigned Offset>
QV_FORCE_INLINE std::uint32_t TableAt(const std::uint32_t* s, std::uint64_t index) {
    std::uint32_t value;
    asm("movl %c3(%1,%2,4), %0"
        : "=r"(value)
        : "r"(s), "r"(index), "i"(4 * Offset), "m"(*reinterpret_cast<const TSbox*>(s)));
    return value;
}

// g through single-step byte extraction (BEXTR) and displacement-folded loads; the empty asm
// keeps the four look-ups a two-level tree, which the compiler would otherwise chain.
[[gnu::target("bmi,bmi2")]] QV_FORCE_INLINE std::uint32_t G0Bmi(const std::uint32_t* s,
                                                                std::uint32_t x) {
    const std::uint64_t w = x;
    std::uint32_t u = TableAt<0>(s, _bextr_u64(w, 0, 8)) ^ TableAt<256>(s, _bextr_u64(w, 8, 8));
    std::uint32_t v = TableAt<512>(s, _bextr_u64(w, 16, 8)) ^ TableAt<768>(s, w >> 24);
    asm("" : "+r"(u), "+r"(v));
    return u ^ v;
}

[[gnu::target("bmi,bmi2")]] QV_FORCE_INLINE std::uint32_t G1Bmi(const std::uint32_t* s,
                                                                std::uint32_t x) {
    const std::uint64_t w = x;
    std::uint32_t u = TableAt<0>(s, w >> 24) ^ TableAt<256>(s, _bextr_u64(w, 0, 8));
    std::uint32_t v = TableAt<512>(s, _bextr_u64(w, 8, 8)) ^ TableAt<768>(s, _bextr_u64(w, 16, 8));
    asm("" : "+r"(u), "+r"(v));
    return u ^ v;
}

#undef QV_G0
#undef QV_G1
#define QV_G0(x) G0Bmi(s, x)
#define QV_G1(x) G1Bmi(s, x)

/// CbcEncryptBlocks with the BMI rounds, for processors that have them.
[[gnu::target("bmi,bmi2")]] void CbcEncryptBmi2(const TSbox& sbox, const TSubKeys& K,
                                                std::uint32_t* cv, const std::uint8_t* in,
                                                std::uint8_t* out, std::size_t count) {
    const std::uint32_t* s = sbox[0].data();
    std::uint32_t w0 = cv[0], w1 = cv[1], w2 = cv[2], w3 = cv[3];
    for (; count > 0; --count, in += 16, out += 16) {
        std::uint32_t a = w0 ^ LoadLe(in) ^ K[0];
        std::uint32_t b = w1 ^ LoadLe(in + 4) ^ K[1];
        std::uint32_t c = w2 ^ LoadLe(in + 8) ^ K[2];
        std::uint32_t d = w3 ^ LoadLe(in + 12) ^ K[3];
        QV_ENC_PAIR(0);
        QV_ENC_PAIR(2);
        QV_ENC_PAIR(4);
        QV_ENC_PAIR(6);
        QV_ENC_PAIR(8);
        QV_ENC_PAIR(10);
        QV_ENC_PAIR(12);
        QV_ENC_PAIR(14);
        w0 = c ^ K[4], w1 = d ^ K[5], w2 = a ^ K[6], w3 = b ^ K[7];
        StoreLe(out, w0);
        StoreLe(out + 4, w1);
        StoreLe(out + 8, w2);
        StoreLe(out + 12, w3);
    }
    cv[0] = w0, cv[1] = w1, cv[2] = w2, cv[3] = w3;
}

/// CbcDecrypt4Portable with the BMI rounds.
[[gnu::target("bmi,bmi2")]] void CbcDecrypt4Bmi2(const TSbox& sbox, const TSubKeys& K,
                                                 std::uint32_t* cv, const std::uint8_t* in,
                                                 std::uint8_t* out, std::size_t count) {
    QV_CBC_DECRYPT4_BODY
}
#endif

#undef QV_ENC_PAIR
#undef QV_DEC_PAIR
#undef QV_DEC_HALF
#undef QV_DEC_HALF4
#undef QV_DEC_LOAD
#undef QV_DEC_STORE
#undef QV_DEC_STORE_CHAINED
#undef QV_CBC_DECRYPT4_BODY
#undef QV_G0
#undef QV_G1

/// CFB-8 over Size bytes: one block encryption per byte, whose first byte (the low byte of word
/// 0) is the key stream; CV moves one byte towards index 0, which in little-endian words is a
/// right shift carrying the next word's low byte in, and takes the ciphertext byte at index 15.
void Cfb8(const TSbox& sbox, const TSubKeys& K, std::array<std::uint8_t, 16>& CV,
          const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool encrypting) {
    std::uint32_t cv[4];
    LoadBlock(CV.data(), cv);
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t t0 = cv[0], t1 = cv[1], t2 = cv[2], t3 = cv[3];
        EncryptWords(sbox, K, t0, t1, t2, t3);
        const std::uint8_t inByte = in[i];
        const auto outByte = static_cast<std::uint8_t>(inByte ^ t0);
        const std::uint32_t feedback = encrypting ? outByte : inByte;
        cv[0] = (cv[0] >> 8) | (cv[1] << 24);
        cv[1] = (cv[1] >> 8) | (cv[2] << 24);
        cv[2] = (cv[2] >> 8) | (cv[3] << 24);
        cv[3] = (cv[3] >> 8) | (feedback << 24);
        out[i] = outByte;
    }
    StoreBlock(CV.data(), cv);
    SecureWipe(cv, sizeof(cv));
}

} // namespace

void TDCP_twofish::EncryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    Cfb8(sbox, SubKeys, CV, static_cast<const std::uint8_t*>(Indata),
         static_cast<std::uint8_t*>(Outdata), Size, true);
}

void TDCP_twofish::DecryptCFB8bit(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    Cfb8(sbox, SubKeys, CV, static_cast<const std::uint8_t*>(Indata),
         static_cast<std::uint8_t*>(Outdata), Size, false);
}

TDCP_twofish::TDCP_twofish() {
    static_cast<void>(FixedTables());
}

TDCP_twofish::~TDCP_twofish() {
    SecureWipe(sbox.data(), sizeof(sbox), 0xFF);
    SecureWipe(SubKeys.data(), sizeof(SubKeys), 0xFF);
}

void TDCP_twofish::Burn() {
    SecureWipe(sbox.data(), sizeof(sbox), 0xFF);
    SecureWipe(SubKeys.data(), sizeof(SubKeys), 0xFF);
    TDCP_blockcipher128::Burn();
}

void TDCP_twofish::ScheduleKey(const void* Key, unsigned Size) {
    const TFixedTables& t = FixedTables();
    // Short keys are padded with zero bytes to the next of 128, 192 and 256 bits.
    std::array<std::uint8_t, 32> key{};
    std::memcpy(key.data(), Key, std::min<std::size_t>(Size / 8, key.size()));
    const unsigned k = Size <= 128 ? 2 : Size <= 192 ? 3 : 4; // key length in 64-bit words

    std::array<std::uint32_t, 4> me{};
    std::array<std::uint32_t, 4> mo{};
    std::array<std::uint32_t, 4> s{};
    for (unsigned i = 0; i < k; ++i) {
        me[i] = LoadLe(key.data() + 8 * i);
        mo[i] = LoadLe(key.data() + 8 * i + 4);
        // S_i = RS * (m_8i .. m_8i+7); the list S holds them in reverse order.
        std::uint32_t word = 0;
        for (unsigned row = 0; row < 4; ++row) {
            std::uint8_t sum = 0;
            for (unsigned col = 0; col < 8; ++col) {
                sum ^= GfMultiply(kRs[row][col], key[8 * i + col], kRsPoly);
            }
            word |= std::uint32_t{sum} << (8 * row);
        }
        s[k - 1 - i] = word;
    }

    constexpr std::uint32_t rho = 0x01010101;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = H(t, 2 * i * rho, me.data(), k);
        const std::uint32_t b = std::rotl(H(t, (2 * i + 1) * rho, mo.data(), k), 8);
        SubKeys[2 * i] = a + b;
        SubKeys[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }
    for (unsigned j = 0; j < 4; ++j) {
        for (unsigned x = 0; x < 256; ++x) {
            sbox[j][x] = t.mds[j][HBytePath(t, j, static_cast<std::uint8_t>(x), s.data(), k)];
        }
    }
    SecureWipe(key.data(), key.size());
    SecureWipe(me.data(), sizeof(me));
    SecureWipe(mo.data(), sizeof(mo));
    SecureWipe(s.data(), sizeof(s));
}

void TDCP_twofish::EncryptECB(const void* Indata, void* Outdata) const {
    CheckInitialized();
    std::uint32_t w[4];
    LoadBlock(static_cast<const std::uint8_t*>(Indata), w);
    EncryptWords(sbox, SubKeys, w[0], w[1], w[2], w[3]);
    StoreBlock(static_cast<std::uint8_t*>(Outdata), w);
}

void TDCP_twofish::DecryptECB(const void* Indata, void* Outdata) const {
    CheckInitialized();
    std::uint32_t w[4];
    LoadBlock(static_cast<const std::uint8_t*>(Indata), w);
    DecryptWords(sbox, SubKeys, w[0], w[1], w[2], w[3]);
    StoreBlock(static_cast<std::uint8_t*>(Outdata), w);
}

void TDCP_twofish::FinishCBC(std::uint32_t (&cv)[4], const std::uint8_t* in, std::uint8_t* out,
                             std::size_t rest) {
    StoreBlock(CV.data(), cv);
    // A last partial block, either way: one step of cipher feedback, exactly as the base class
    // does it.
    if (rest != 0) {
        EncryptWords(sbox, SubKeys, cv[0], cv[1], cv[2], cv[3]);
        StoreBlock(CV.data(), cv);
        for (std::size_t i = 0; i < rest; ++i) {
            out[i] = static_cast<std::uint8_t>(in[i] ^ CV[i]);
        }
    }
    SecureWipe(cv, sizeof(cv));
}

void TDCP_twofish::DecryptCBC(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    std::uint32_t cv[4];
    LoadBlock(CV.data(), cv);
    const std::size_t blocks = Size / 16;
    const std::size_t grouped = blocks - blocks % 4;
#ifdef QV_TWOFISH_BMI2
    if (UseBmi2()) {
        CbcDecrypt4Bmi2(sbox, SubKeys, cv, in, out, grouped);
    } else {
        CbcDecrypt4Portable(sbox, SubKeys, cv, in, out, grouped);
    }
#else
    CbcDecrypt4Portable(sbox, SubKeys, cv, in, out, grouped);
#endif
    in += 16 * grouped;
    out += 16 * grouped;
    for (std::size_t n = grouped; n < blocks; ++n, in += 16, out += 16) {
        std::uint32_t w[4];
        LoadBlock(in, w);
        const std::uint32_t next[4] = {w[0], w[1], w[2], w[3]};
        DecryptWords(sbox, SubKeys, w[0], w[1], w[2], w[3]);
        for (unsigned i = 0; i < 4; ++i) {
            w[i] ^= cv[i];
            cv[i] = next[i];
        }
        StoreBlock(out, w);
    }
    FinishCBC(cv, in, out, Size % 16);
}

void TDCP_twofish::EncryptCBC(const void* Indata, void* Outdata, std::size_t Size) {
    CheckInitialized();
    const auto* in = static_cast<const std::uint8_t*>(Indata);
    auto* out = static_cast<std::uint8_t*>(Outdata);
    std::uint32_t cv[4];
    LoadBlock(CV.data(), cv);
    const std::size_t blocks = Size / 16;
#ifdef QV_TWOFISH_BMI2
    if (UseBmi2()) {
        CbcEncryptBmi2(sbox, SubKeys, cv, in, out, blocks);
    } else {
        CbcEncryptPortable(sbox, SubKeys, cv, in, out, blocks);
    }
#else
    CbcEncryptPortable(sbox, SubKeys, cv, in, out, blocks);
#endif
    in += 16 * blocks;
    out += 16 * blocks;
    FinishCBC(cv, in, out, Size % 16);
}

bool TDCP_twofish::ClassSelfTest() {
    // clang-format off
    // The 49th ciphertext of the paper's chained tables for 128-, 192- and 256-bit keys.
    static constexpr std::uint8_t kExpected[3][16] = {
        {0x5D, 0x9D, 0x4E, 0xEF, 0xFA, 0x91, 0x51, 0x57, 0x55, 0x24, 0xF1, 0x15, 0x81, 0x5A, 0x12, 0xE0},
        {0xE7, 0x54, 0x49, 0x21, 0x2B, 0xEE, 0xF9, 0xF4, 0xA3, 0x90, 0xBD, 0x86, 0x0A, 0x64, 0x09, 0x41},
        {0x37, 0xFE, 0x26, 0xFF, 0x1C, 0xF6, 0x61, 0x75, 0xF5, 0xDD, 0xF4, 0xC3, 0x3B, 0x97, 0xA2, 0x05},
    };
    // clang-format on
    bool passed = true;
    for (unsigned n = 0; n < 3; ++n) {
        const unsigned bits = 128 + 64 * n;
        std::array<std::uint8_t, 32> key{};
        std::array<std::uint8_t, 16> block{};
        TDCP_twofish cipher;
        for (int step = 0; step < 49; ++step) {
            cipher.Init(key.data(), bits, nullptr);
            // Next key: the plaintext followed by the leading bytes of the current
            // key.
            std::array<std::uint8_t, 32> next{};
            std::memcpy(next.data(), block.data(), 16);
            std::memcpy(next.data() + 16, key.data(), bits / 8 - 16);
            key = next;
            cipher.EncryptECB(block.data(), block.data());
            cipher.Burn();
        }
        passed = passed && std::memcmp(block.data(), kExpected[n], 16) == 0;
    }
    return passed;
}

} // namespace qv
