#include "core/cipher/TDCP_twofish.h"

#include "core/base/SecureWipe.h"
#include "core/simd/Isa.h"

#include <bit>
#include <cstring>
#include <immintrin.h>
#include <mutex>
#include <utility>

namespace qv {

namespace {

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
[[gnu::always_inline]] inline std::uint32_t LoadLe(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    } else {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
}

[[gnu::always_inline]] inline void StoreLe(std::uint8_t* p, std::uint32_t v) {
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
/// put the subkey's addition after the later operand instead of beside it (measured: CFB-8
/// encryption 3 % faster with it).
[[gnu::always_inline]] inline std::uint32_t Early(std::uint32_t x) {
    asm("" : "+r"(x));
    return x;
}

/// g(X) and g(ROL(X, 8)) of the paper (section 4.3.2) through the full-keyed tables: four
/// look-ups and three xors each. The table offsets are added in pointer width so that they fold
/// into the load's displacement instead of costing an add on the round's critical path.
struct TPlainG {
    const std::uint32_t* s; // the four tables, one after the other

    [[nodiscard]] [[gnu::always_inline]] std::uint32_t G0(std::uint32_t x) const {
        return (s[std::size_t{x & 0xFF}] ^ s[256 + std::size_t{(x >> 8) & 0xFF}]) ^
               (s[512 + std::size_t{(x >> 16) & 0xFF}] ^ s[768 + std::size_t{x >> 24}]);
    }

    [[nodiscard]] [[gnu::always_inline]] std::uint32_t G1(std::uint32_t x) const {
        return (s[std::size_t{x >> 24}] ^ s[256 + std::size_t{x & 0xFF}]) ^
               (s[512 + std::size_t{(x >> 8) & 0xFF}] ^ s[768 + std::size_t{(x >> 16) & 0xFF}]);
    }
};

/// The words of one block inside the rounds, named as in the paper's round function.
struct TWords {
    std::uint32_t a, b, c, d;
};

/// Two rounds of encryption (rounds R and R + 1). The word that takes no rotation after its xor
/// (d, then b) is ready a step earlier, so g of it (t1) is too: the subkey is added to t1 while
/// t0 is still on its way.
template <std::size_t R, class G>
[[gnu::always_inline]] inline void EncryptPair(const G& g, const TSubKeys& K, TWords& w) {
    std::uint32_t t0 = g.G0(w.a);
    std::uint32_t t1 = g.G1(w.b);
    w.c = std::rotr(w.c ^ (t0 + Early(t1 + K[2 * R + 8])), 1);
    w.d = std::rotl(w.d, 1) ^ (t0 + Early(2 * t1 + K[2 * R + 9]));
    t0 = g.G0(w.c);
    t1 = g.G1(w.d);
    w.a = std::rotr(w.a ^ (t0 + Early(t1 + K[2 * R + 10])), 1);
    w.b = std::rotl(w.b, 1) ^ (t0 + Early(2 * t1 + K[2 * R + 11]));
}

/// One decryption half-round: g of x and y updates u and v with the subkeys kx and ky.
template <class G>
[[gnu::always_inline]] inline void DecryptHalf(const G& g, std::uint32_t x, std::uint32_t y,
                                               std::uint32_t& u, std::uint32_t& v, std::uint32_t kx,
                                               std::uint32_t ky) {
    const std::uint32_t t0 = g.G0(x);
    const std::uint32_t t1 = g.G1(y);
    u = std::rotl(u, 1) ^ (t0 + t1 + kx);
    v = std::rotr(v ^ (t0 + 2 * t1 + ky), 1);
}

/// The sixteen rounds on the whitened words of one block, pairs 0, 2, ..., 14.
template <class G, std::size_t... Pair>
[[gnu::always_inline]] inline void EncryptRounds(const G& g, const TSubKeys& K, TWords& w,
                                                 std::index_sequence<Pair...> /*pairs*/) {
    (EncryptPair<2 * Pair>(g, K, w), ...);
}

/// Encrypts the block words w0..w3 (loaded, not yet whitened) in place.
template <class G>
[[gnu::always_inline]] inline void EncryptWords(const G& g, const TSubKeys& K, std::uint32_t& w0,
                                                std::uint32_t& w1, std::uint32_t& w2,
                                                std::uint32_t& w3) {
    TWords w{w0 ^ K[0], w1 ^ K[1], w2 ^ K[2], w3 ^ K[3]};
    EncryptRounds(g, K, w, std::make_index_sequence<8>());
    // The last round's swap is undone: the output starts with the words the last round left.
    w0 = w.c ^ K[4];
    w1 = w.d ^ K[5];
    w2 = w.a ^ K[6];
    w3 = w.b ^ K[7];
}

[[gnu::always_inline]] inline void EncryptWords(const TSbox& sbox, const TSubKeys& K,
                                                std::uint32_t& w0, std::uint32_t& w1,
                                                std::uint32_t& w2, std::uint32_t& w3) {
    // One base address for the four consecutive tables leaves registers for the block.
    EncryptWords(TPlainG{sbox[0].data()}, K, w0, w1, w2, w3);
}

/// Rounds R + 1 and R of decryption, undoing EncryptPair<R>.
template <std::size_t R, class G>
[[gnu::always_inline]] inline void DecryptPair(const G& g, const TSubKeys& K, TWords& w) {
    DecryptHalf(g, w.c, w.d, w.a, w.b, K[2 * R + 10], K[2 * R + 11]);
    DecryptHalf(g, w.a, w.b, w.c, w.d, K[2 * R + 8], K[2 * R + 9]);
}

/// The sixteen rounds backwards, pairs 14, 12, ..., 0.
template <class G, std::size_t... Pair>
[[gnu::always_inline]] inline void DecryptRounds(const G& g, const TSubKeys& K, TWords& w,
                                                 std::index_sequence<Pair...> /*pairs*/) {
    (DecryptPair<14 - 2 * Pair>(g, K, w), ...);
}

inline void DecryptWords(const TSbox& sbox, const TSubKeys& K, std::uint32_t& w0, std::uint32_t& w1,
                         std::uint32_t& w2, std::uint32_t& w3) {
    TWords w{w2 ^ K[6], w3 ^ K[7], w0 ^ K[4], w1 ^ K[5]};
    DecryptRounds(TPlainG{sbox[0].data()}, K, w, std::make_index_sequence<8>());
    w0 = w.a ^ K[0];
    w1 = w.b ^ K[1];
    w2 = w.c ^ K[2];
    w3 = w.d ^ K[3];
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

/// CBC encryption of `count` whole blocks with the chaining value kept in registers throughout:
/// the rounds of one block wait on the previous block, so the chain's latency is the cost.
template <class G>
[[gnu::always_inline]] inline void CbcEncryptBlocks(const G& g, const TSubKeys& K,
                                                    std::uint32_t* cv, const std::uint8_t* in,
                                                    std::uint8_t* out, std::size_t count) {
    std::uint32_t w0 = cv[0], w1 = cv[1], w2 = cv[2], w3 = cv[3];
    for (; count > 0; --count, in += 16, out += 16) {
        w0 ^= LoadLe(in);
        w1 ^= LoadLe(in + 4);
        w2 ^= LoadLe(in + 8);
        w3 ^= LoadLe(in + 12);
        EncryptWords(g, K, w0, w1, w2, w3);
        StoreLe(out, w0);
        StoreLe(out + 4, w1);
        StoreLe(out + 8, w2);
        StoreLe(out + 12, w3);
    }
    cv[0] = w0, cv[1] = w1, cv[2] = w2, cv[3] = w3;
}

/// Four blocks decrypted side by side, word by word.
struct TWords4 {
    std::array<std::uint32_t, 4> a, b, c, d;
};

/// One decryption half-round of each of the four blocks.
template <class G, std::size_t... J>
[[gnu::always_inline]] inline void DecryptHalf4(const G& g, const std::array<std::uint32_t, 4>& x,
                                                const std::array<std::uint32_t, 4>& y,
                                                std::array<std::uint32_t, 4>& u,
                                                std::array<std::uint32_t, 4>& v, std::uint32_t kx,
                                                std::uint32_t ky, std::index_sequence<J...>) {
    (DecryptHalf(g, x[J], y[J], u[J], v[J], kx, ky), ...);
}

/// Block j's plaintext: its decrypted words xored with the ciphertext words p before it.
[[gnu::always_inline]] inline void StorePlain(const TSubKeys& K, const TWords4& w, std::size_t j,
                                              const std::uint32_t* p, std::uint8_t* out) {
    StoreLe(out, w.a[j] ^ K[0] ^ p[0]);
    StoreLe(out + 4, w.b[j] ^ K[1] ^ p[1]);
    StoreLe(out + 8, w.c[j] ^ K[2] ^ p[2]);
    StoreLe(out + 12, w.d[j] ^ K[3] ^ p[3]);
}

/// CBC decryption of whole blocks, four independent blocks at a time: each block's rounds form
/// one chain of table look-ups, and four chains keep the load units busy where one leaves them
/// waiting. Outputs are written last to first, so that in may equal out: each block reads the
/// ciphertext before it while that is still unwritten. count is a multiple of 4; cv enters as the
/// chaining value and leaves as the last ciphertext block.
template <class G>
[[gnu::always_inline]] inline void CbcDecrypt4Blocks(const G& g, const TSubKeys& K,
                                                     std::uint32_t* cv, const std::uint8_t* in,
                                                     std::uint8_t* out, std::size_t count) {
    constexpr auto blocks = std::make_index_sequence<4>();
    for (; count >= 4; count -= 4, in += 64, out += 64) {
        TWords4 w{};
        for (std::size_t j = 0; j < 4; ++j) {
            w.c[j] = LoadLe(in + 16 * j) ^ K[4];
            w.d[j] = LoadLe(in + 16 * j + 4) ^ K[5];
            w.a[j] = LoadLe(in + 16 * j + 8) ^ K[6];
            w.b[j] = LoadLe(in + 16 * j + 12) ^ K[7];
        }
        for (std::size_t r = 16; r > 0;) {
            r -= 2;
            DecryptHalf4(g, w.c, w.d, w.a, w.b, K[2 * r + 10], K[2 * r + 11], blocks);
            DecryptHalf4(g, w.a, w.b, w.c, w.d, K[2 * r + 8], K[2 * r + 9], blocks);
        }
        const std::uint32_t next[4] = {LoadLe(in + 48), LoadLe(in + 52), LoadLe(in + 56),
                                       LoadLe(in + 60)};
        for (std::size_t j = 3; j > 0; --j) {
            const std::uint8_t* before = in + 16 * (j - 1);
            const std::uint32_t p[4] = {LoadLe(before), LoadLe(before + 4), LoadLe(before + 8),
                                        LoadLe(before + 12)};
            StorePlain(K, w, j, p, out + 16 * j);
        }
        StorePlain(K, w, 0, cv, out);
        cv[0] = next[0], cv[1] = next[1], cv[2] = next[2], cv[3] = next[3];
    }
}

void CbcEncryptPortable(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv,
                        const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    CbcEncryptBlocks(TPlainG{sbox[0].data()}, K, cv, in, out, count);
}

void CbcDecrypt4Portable(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv,
                         const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    CbcDecrypt4Blocks(TPlainG{sbox[0].data()}, K, cv, in, out, count);
}

/// Two table words xored in one step of the tree: the empty asm keeps the four look-ups of g a
/// two-level tree, which the compiler would otherwise chain (measured: CBC encryption 3 % faster
/// with it). Loads written in asm to fold the table offsets into their displacement measured no
/// gain, so the compiler forms the addresses.
[[gnu::always_inline]] inline std::uint32_t TreeOf(std::uint32_t u, std::uint32_t v) {
    asm("" : "+r"(u), "+r"(v));
    return u ^ v;
}

/// g through single-step byte extraction (BEXTR). Inlined only into the functions compiled for
/// BMI2 below.
struct TBmi2G {
    const std::uint32_t* s;

    [[nodiscard]] [[gnu::target("bmi,bmi2")]] std::uint32_t G0(std::uint32_t x) const {
        const std::uint64_t w = x;
        return TreeOf(s[_bextr_u64(w, 0, 8)] ^ s[256 + _bextr_u64(w, 8, 8)],
                      s[512 + _bextr_u64(w, 16, 8)] ^ s[768 + (w >> 24)]);
    }

    [[nodiscard]] [[gnu::target("bmi,bmi2")]] std::uint32_t G1(std::uint32_t x) const {
        const std::uint64_t w = x;
        return TreeOf(s[w >> 24] ^ s[256 + _bextr_u64(w, 0, 8)],
                      s[512 + _bextr_u64(w, 8, 8)] ^ s[768 + _bextr_u64(w, 16, 8)]);
    }
};

// The same loops with the BMI2 g, for processors that have it; flatten inlines the whole loop
// here, where BMI2 may be used.
[[gnu::target("bmi,bmi2"), gnu::flatten]] void
CbcEncryptBmi2(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv, const std::uint8_t* in,
               std::uint8_t* out, std::size_t count) {
    CbcEncryptBlocks(TBmi2G{sbox[0].data()}, K, cv, in, out, count);
}

[[gnu::target("bmi,bmi2"), gnu::flatten]] void
CbcDecrypt4Bmi2(const TSbox& sbox, const TSubKeys& K, std::uint32_t* cv, const std::uint8_t* in,
                std::uint8_t* out, std::size_t count) {
    CbcDecrypt4Blocks(TBmi2G{sbox[0].data()}, K, cv, in, out, count);
}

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
    (UseBmi2() ? CbcDecrypt4Bmi2 : CbcDecrypt4Portable)(sbox, SubKeys, cv, in, out, grouped);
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
    (UseBmi2() ? CbcEncryptBmi2 : CbcEncryptPortable)(sbox, SubKeys, cv, in, out, blocks);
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
