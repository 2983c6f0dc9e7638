#include "core/filters/RankPasses.h"

#include "core/base/Vectorise.h"
#include "core/simd/Isa.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef QV_AVX2_PATHS
#include <immintrin.h>
#endif

namespace qv::filters {
namespace {

/// A network built at compile time, so that its comparators unroll into straight-line code.
struct TNetwork {
    std::array<TComparator, 256> Steps{};
    int Count = 0;
};

constexpr TNetwork BuildSelection(int wires, int rank) {
    // Batcher's odd-even merge sort, in the iterative form that serves any number of wires.
    TNetwork all;
    for (int p = 1; p < wires; p *= 2) {
        for (int k = p; k >= 1; k /= 2) {
            for (int j = k % p; j + k < wires; j += 2 * k) {
                for (int i = 0; i < k && i + j + k < wires; ++i) {
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
                        all.Steps[static_cast<std::size_t>(all.Count++)] = {
                            static_cast<std::uint8_t>(i + j), static_cast<std::uint8_t>(i + j + k),
                            3};
                    }
                }
            }
        }
    }
    // Walking backwards from the wanted wire, keep the comparators whose outputs are read later.
    std::uint32_t needed = 1u << rank;
    TNetwork reversed;
    for (int s = all.Count - 1; s >= 0; --s) {
        TComparator c = all.Steps[static_cast<std::size_t>(s)];
        const bool low = ((needed >> c.Low) & 1u) != 0;
        const bool high = ((needed >> c.High) & 1u) != 0;
        if (!low && !high) {
            continue;
        }
        c.Keep = static_cast<std::uint8_t>((low ? 1 : 0) | (high ? 2 : 0));
        needed |= (1u << c.Low) | (1u << c.High);
        reversed.Steps[static_cast<std::size_t>(reversed.Count++)] = c;
    }
    TNetwork kept;
    for (int s = reversed.Count - 1; s >= 0; --s) {
        kept.Steps[static_cast<std::size_t>(kept.Count++)] =
            reversed.Steps[static_cast<std::size_t>(s)];
    }
    return kept;
}

constexpr TNetwork Median9 = BuildSelection(9, 4);
constexpr TNetwork Median25 = BuildSelection(25, 12);

/// Sixteen keys side by side; GCC's vector extension, so that the AVX2 clone holds them in one
/// register and the default clone in two.
using TKeys16 = std::uint16_t __attribute__((vector_size(32)));
using TBytes16 = std::uint8_t __attribute__((vector_size(16)));

template <int Low, int High, int Keep, class T>
inline void Compare(T* v) {
    const T a = v[Low];
    const T b = v[High];
    if constexpr ((Keep & 1) != 0) {
        v[Low] = a < b ? a : b;
    }
    if constexpr ((Keep & 2) != 0) {
        v[High] = a < b ? b : a;
    }
}

template <const TNetwork& Network, class T, std::size_t... I>
inline void RunNetwork(T* v, std::index_sequence<I...>) {
    (Compare<Network.Steps[I].Low, Network.Steps[I].High, Network.Steps[I].Keep>(v), ...);
}

template <const TNetwork& Network, class T>
inline void RunNetwork(T* v) {
    RunNetwork<Network>(v, std::make_index_sequence<static_cast<std::size_t>(Network.Count)>());
}

/// Box row and column of a 5 x 5 cell in scan order, as the low 6 bits of its key.
constexpr std::uint16_t CellCode(std::size_t cell) {
    return static_cast<std::uint16_t>(((cell / 5) << 3) | (cell % 5));
}

/// Keys of the 25 cells of the sixteen pixels from column x: inverted luminance above (brighter
/// first), box row and column below (earlier first), so ascending key order is the median's list
/// order.
template <std::size_t... P>
inline void Keys25(TKeys16* v, const std::uint8_t* const* rows, int x, std::index_sequence<P...>) {
    // Written through the pointer: a function returning a 32-byte vector would change the
    // calling convention between the two clones.
    const auto keyOf = [&](std::size_t cell) {
        TBytes16 bytes;
        std::memcpy(&bytes, rows[cell / 5] + x + static_cast<int>(cell % 5), sizeof bytes);
        v[cell] = __builtin_convertvector(bytes, TKeys16);
        v[cell] = ((v[cell] ^ 255) << 6) | static_cast<std::uint16_t>(CellCode(cell));
    };
    (keyOf(P), ...);
}

/// The same for one pixel.
template <std::size_t... P>
inline void Keys25(std::uint16_t* v, const std::uint8_t* const* rows, int x,
                   std::index_sequence<P...>) {
    ((v[P] = static_cast<std::uint16_t>(((rows[P / 5][x + static_cast<int>(P % 5)] ^ 255) << 6) |
                                        CellCode(P))),
     ...);
}

/// Division by 100 of the weighted sums (at most 255 x 100) as a multiplication and a shift, which
/// vector units do far faster; exact over the whole range, as the compiler checks here.
constexpr bool DivisionByShiftIsExact() {
    for (std::uint32_t sum = 0; sum <= 25500; ++sum) {
        if ((sum * 5243u) >> 19 != sum / 100u) {
            return false;
        }
    }
    return true;
}
static_assert(DivisionByShiftIsExact());
// The vector paths keep the product in 27 bits, so that the quotient is its bits 19 to 26.
static_assert(25500u * 5243u < (1u << 27));

QV_LANES void LumaLanes(const TRGBQuad* __restrict pixels, std::uint8_t* __restrict luma,
                        std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, pixels + i, sizeof p);
        luma[i] = static_cast<std::uint8_t>(
            ((((p >> 16) & 255u) * 30u + ((p >> 8) & 255u) * 59u + (p & 255u) * 11u) * 5243u) >>
            19);
    }
}

/// Whether any pixel's fourth byte differs from its luminance.
QV_LANES bool Differs(const TRGBQuad* __restrict pixels, const std::uint8_t* __restrict luma,
                      std::size_t count) {
    std::uint32_t differ = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, pixels + i, sizeof p);
        differ |= (p >> 24) ^ luma[i];
    }
    return differ != 0;
}

QV_LANES void StoreLuma(TRGBQuad* __restrict pixels, const std::uint8_t* __restrict luma,
                        std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, pixels + i, sizeof p);
        p = (p & 0xFFFFFFu) | (static_cast<std::uint32_t>(luma[i]) << 24);
        std::memcpy(pixels + i, &p, sizeof p);
    }
}

/// The luminance of `count` pixels into `luma` and into the fourth bytes that do not hold it yet
/// (a picture filtered before keeps its rows untouched, which spares writing them back to memory).
void StoreLumaPlain(TRGBQuad* pixels, std::uint8_t* luma, std::size_t count) {
    LumaLanes(pixels, luma, count);
    if (Differs(pixels, luma, count)) {
        StoreLuma(pixels, luma, count);
    }
}

/// The luminance a pixel word carries in its fourth byte.
inline std::uint32_t LumaOfWord(std::uint32_t word) {
    return word >> 24;
}

/// Whether a cell of luminance `cell` replaces the candidate of luminance `candidate`: strictly
/// darker for Minimum, strictly brighter for Maximum. Taking the cells in scan order with this
/// test leaves the first extreme, as the rule does.
template <bool Darker>
inline bool Replaces(std::uint32_t cell, std::uint32_t candidate) {
    return Darker ? cell < candidate : cell > candidate;
}

/// out[x] = the first extreme of the pixels in columns x - 1, x, x + 1 of `row`, whole pixel
/// words (their fourth bytes hold the luminance).
template <bool Darker>
inline void PickRowOf(std::uint32_t* __restrict out, const TRGBQuad* __restrict row, int x0,
                      int x1) {
    for (int x = x0; x < x1; ++x) {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t c;
        std::memcpy(&a, row + x - 1, sizeof a);
        std::memcpy(&b, row + x, sizeof b);
        std::memcpy(&c, row + x + 1, sizeof c);
        std::uint32_t m = Replaces<Darker>(LumaOfWord(b), LumaOfWord(a)) ? b : a;
        m = Replaces<Darker>(LumaOfWord(c), LumaOfWord(m)) ? c : m;
        out[x] = m;
    }
}

/// The first extreme in scan order over three rows' picks (rows above first), then the pixel
/// itself when it ties with it; written to `out`.
template <bool Darker>
inline void PickColumnOf(TRGBQuad* __restrict out, const std::uint32_t* __restrict above,
                         const std::uint32_t* __restrict row, const std::uint32_t* __restrict below,
                         const TRGBQuad* __restrict centre, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        std::uint32_t m =
            Replaces<Darker>(LumaOfWord(row[x]), LumaOfWord(above[x])) ? row[x] : above[x];
        m = Replaces<Darker>(LumaOfWord(below[x]), LumaOfWord(m)) ? below[x] : m;
        std::uint32_t own;
        std::memcpy(&own, centre + x, sizeof own);
        m = LumaOfWord(own) == LumaOfWord(m) ? own : m;
        std::memcpy(out + x, &m, sizeof m);
    }
}

QV_LANES void PickRow(std::uint32_t* __restrict out, const TRGBQuad* __restrict row, int x0, int x1,
                      bool darker) {
    if (darker) {
        PickRowOf<true>(out, row, x0, x1);
    } else {
        PickRowOf<false>(out, row, x0, x1);
    }
}

QV_LANES void PickColumn(TRGBQuad* __restrict out, const std::uint32_t* __restrict above,
                         const std::uint32_t* __restrict row, const std::uint32_t* __restrict below,
                         const TRGBQuad* __restrict centre, int x0, int x1, bool darker) {
    if (darker) {
        PickColumnOf<true>(out, above, row, below, centre, x0, x1);
    } else {
        PickColumnOf<false>(out, above, row, below, centre, x0, x1);
    }
}

/// Sorts each column of three keys (row r of the box in bits 2-3) into low, mid, high.
QV_LANES void Columns3(std::uint16_t* __restrict low, std::uint16_t* __restrict mid,
                       std::uint16_t* __restrict high, const std::uint8_t* __restrict top,
                       const std::uint8_t* __restrict centre, const std::uint8_t* __restrict bottom,
                       int count) {
    for (int x = 0; x < count; ++x) {
        const auto a = static_cast<std::uint16_t>((top[x] ^ 255) << 4);
        const auto b = static_cast<std::uint16_t>(((centre[x] ^ 255) << 4) | 4);
        const auto c = static_cast<std::uint16_t>(((bottom[x] ^ 255) << 4) | 8);
        const std::uint16_t lo = std::min(a, b);
        const std::uint16_t hi = std::max(a, b);
        low[x] = std::min(lo, c);
        high[x] = std::max(hi, c);
        mid[x] = std::max(lo, std::min(hi, c));
    }
}

inline std::uint16_t MedianOf3(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

/// The median of nine from three sorted columns: the median of the largest low, the median mid
/// and the smallest high. Columns x - 1, x, x + 1 get column bits 0, 1, 2.
QV_LANES void Combine3(std::uint16_t* __restrict out, const std::uint16_t* __restrict low,
                       const std::uint16_t* __restrict mid, const std::uint16_t* __restrict high,
                       int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        const std::uint16_t lo =
            std::max(std::max(low[x - 1], static_cast<std::uint16_t>(low[x] | 1)),
                     static_cast<std::uint16_t>(low[x + 1] | 2));
        const std::uint16_t hi =
            std::min(std::min(high[x - 1], static_cast<std::uint16_t>(high[x] | 1)),
                     static_cast<std::uint16_t>(high[x + 1] | 2));
        const std::uint16_t md = MedianOf3(mid[x - 1], static_cast<std::uint16_t>(mid[x] | 1),
                                           static_cast<std::uint16_t>(mid[x + 1] | 2));
        out[x] = MedianOf3(lo, md, hi);
    }
}

QV_LANES void Select25(std::uint16_t* __restrict out, const std::uint8_t* r0,
                       const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
                       const std::uint8_t* r4, int x0, int x1) {
    const std::uint8_t* const rows[5] = {r0 - 2, r1 - 2, r2 - 2, r3 - 2, r4 - 2};
    constexpr int Lanes = 16;
    if (x1 - x0 < Lanes) {
        for (int x = x0; x < x1; ++x) {
            std::uint16_t v[25];
            Keys25(v, rows, x, std::make_index_sequence<25>());
            RunNetwork<Median25>(v);
            out[x] = v[12];
        }
        return;
    }
    // The last block overlaps the one before it rather than reading past the row.
    for (int x = x0;; x = std::min(x + Lanes, x1 - Lanes)) {
        TKeys16 v[25];
        Keys25(v, rows, x, std::make_index_sequence<25>());
        RunNetwork<Median25>(v);
        std::memcpy(out + x, &v[12], sizeof v[12]);
        if (x == x1 - Lanes) {
            break;
        }
    }
}

/// out[x] = in[x + the offset of the cell key x names], the plain way.
void CopyCells(TRGBQuad* out, const TRGBQuad* in, const std::uint16_t* keys, int x0, int x1,
               int width, int half, int rowShift) {
    const int mask = (1 << rowShift) - 1;
    for (int x = x0; x < x1; ++x) {
        const int r = (keys[x] >> rowShift) & mask;
        const int c = keys[x] & mask;
        // Image rows grow downwards, array rows upwards.
        out[x] = in[x + static_cast<std::ptrdiff_t>(half - r) * width + c - half];
    }
}

#ifdef QV_AVX2_PATHS
/// The lanes of eight pixel words whose luminance replaces the candidate's (see Replaces).
template <bool Darker>
QV_AVX2 __attribute__((always_inline)) inline __m256i ReplacesAvx2(__m256i cell,
                                                                   __m256i candidate) {
    const __m256i c = _mm256_srli_epi32(cell, 24);
    const __m256i m = _mm256_srli_epi32(candidate, 24);
    return Darker ? _mm256_cmpgt_epi32(m, c) : _mm256_cmpgt_epi32(c, m);
}

/// PickRow eight pixels at a time, the pixels carried through the comparisons by blends.
template <bool Darker>
QV_AVX2 void PickRowAvx2(std::uint32_t* out, const TRGBQuad* row, int x0, int x1) {
    if (x1 - x0 < 8) {
        PickRow(out, row, x0, x1, Darker);
        return;
    }
    // The last block overlaps the one before it rather than reading past the row.
    for (int x = x0;; x = std::min(x + 8, x1 - 8)) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1));
        __m256i m = _mm256_blendv_epi8(a, b, ReplacesAvx2<Darker>(b, a));
        m = _mm256_blendv_epi8(m, c, ReplacesAvx2<Darker>(c, m));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), m);
        if (x == x1 - 8) {
            break;
        }
    }
}

/// PickColumn eight pixels at a time.
template <bool Darker>
QV_AVX2 void PickColumnAvx2(TRGBQuad* out, const std::uint32_t* above, const std::uint32_t* row,
                            const std::uint32_t* below, const TRGBQuad* centre, int x0, int x1,
                            TRGBQuad* next) {
    if (x1 - x0 < 8) {
        PickColumn(out, above, row, below, centre, x0, x1, Darker);
        return;
    }
    for (int x = x0;;) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x));
        if (next != nullptr && (x - x0) % 16 == 0) {
            __builtin_prefetch(next + x, 1);
        }
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + x));
        __m256i m = _mm256_blendv_epi8(a, b, ReplacesAvx2<Darker>(b, a));
        m = _mm256_blendv_epi8(m, c, ReplacesAvx2<Darker>(c, m));
        const __m256i tie =
            _mm256_cmpeq_epi32(_mm256_srli_epi32(own, 24), _mm256_srli_epi32(m, 24));
        m = _mm256_blendv_epi8(m, own, tie);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), m);
        if (x == x1 - 8) {
            break;
        }
        x = std::min(x + 8, x1 - 8);
    }
}

/// CopyCells for a 3 x 3 box (`half` 1, `rowShift` 2) by blends of the nine candidates, which
/// are cheaper than a gather: the key's column picks within each row, its row among the three.
QV_AVX2 void CopyCells3Avx2(TRGBQuad* out, const TRGBQuad* in, const std::uint16_t* keys, int x0,
                            int x1, int width, TRGBQuad* next) {
    if (x1 - x0 < 8) {
        CopyCells(out, in, keys, x0, x1, width, 1, 2);
        return;
    }
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i two = _mm256_set1_epi32(2);
    // Image rows grow downwards, array rows upwards: box row r lies at in + (1 - r) * width.
    const TRGBQuad* rows[3] = {in + width, in, in - width};
    for (int x = x0;; x = std::min(x + 8, x1 - 8)) {
        if (next != nullptr && (x - x0) % 16 == 0) {
            __builtin_prefetch(next + x, 1);
        }
        const __m256i key =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + x)));
        const __m256i column = _mm256_and_si256(key, three);
        const __m256i row = _mm256_and_si256(_mm256_srli_epi32(key, 2), three);
        const __m256i column1 = _mm256_cmpeq_epi32(column, one);
        const __m256i column2 = _mm256_cmpeq_epi32(column, two);
        __m256i picked[3];
        for (int r = 0; r < 3; ++r) {
            const TRGBQuad* at = rows[r] + x;
            const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
            const __m256i middle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
            picked[r] =
                _mm256_blendv_epi8(_mm256_blendv_epi8(left, middle, column1), right, column2);
        }
        const __m256i pixels = _mm256_blendv_epi8(
            _mm256_blendv_epi8(picked[0], picked[1], _mm256_cmpeq_epi32(row, one)), picked[2],
            _mm256_cmpeq_epi32(row, two));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        if (x == x1 - 8) {
            break;
        }
    }
}

// GCC 12's AVX-512 intrinsics start their unused lanes from a deliberately undefined value, which
// its own flow analysis then reports once they are inlined. Clang has no such warning.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/// The first `left` of sixteen lanes (all of them when `left` is 16 or more).
constexpr __mmask16 FirstLanes(std::size_t left) {
    return left >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << left) - 1u);
}

/// The lanes of the block of sixteen pixels from x that lie before x1 (none when x1 <= x).
constexpr __mmask16 LanesUpTo(int x, int x1) {
    const auto left = static_cast<unsigned>(std::clamp(x1 - x, 0, 16));
    return static_cast<__mmask16>((1u << left) - 1u);
}

/// CopyCells3Avx2 sixteen pixels at a time: in each box row one permutation across the eighteen
/// pixels from x - 1 picks every lane's column, and two moves under masks its row.
QV_AVX512 void CopyCells3Avx512(TRGBQuad* out, const TRGBQuad* in, const std::uint16_t* keys,
                                int x0, int x1, int width, TRGBQuad* next) {
    const __m512i three = _mm512_set1_epi32(3);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i two = _mm512_set1_epi32(2);
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const TRGBQuad* rows[3] = {in + width, in, in - width};
    for (int x = x0; x < x1; x += 16) {
        const __mmask16 lanes = LanesUpTo(x, x1);
        // The pixels x - 1 .. x1 that the block's boxes reach.
        const __mmask16 first = LanesUpTo(x - 2, x1);
        const __mmask16 second = x + 14 < x1 ? LanesUpTo(x + 14, x1) : __mmask16{0};
        if (next != nullptr) {
            __builtin_prefetch(next + x, 1);
        }
        const __m512i key = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(lanes, keys + x));
        const __m512i column = _mm512_add_epi32(lane, _mm512_and_si512(key, three));
        const __m512i row = _mm512_and_si512(_mm512_srli_epi32(key, 2), three);
        __m512i picked[3];
        for (int r = 0; r < 3; ++r) {
            const TRGBQuad* at = rows[r] + x - 1;
            picked[r] = _mm512_permutex2var_epi32(_mm512_maskz_loadu_epi32(first, at), column,
                                                  _mm512_maskz_loadu_epi32(second, at + 16));
        }
        const __m512i pixels = _mm512_mask_blend_epi32(
            _mm512_cmpeq_epi32_mask(row, two),
            _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(row, zero), picked[1], picked[0]),
            picked[2]);
        _mm512_mask_storeu_epi32(out + x, lanes, pixels);
    }
}

/// The lanes of sixteen pixel words whose luminance replaces the candidate's (see Replaces), by
/// one unsigned comparison of whole words: a word is strictly darker than the candidate when it
/// lies below the candidate's luminance with the colour bits cleared, strictly brighter when it
/// lies above it with the colour bits set.
template <bool Darker>
QV_AVX512 __attribute__((always_inline)) inline __mmask16 ReplacesAvx512(__m512i cell,
                                                                         __m512i candidate) {
    if constexpr (Darker) {
        return _mm512_cmplt_epu32_mask(
            cell, _mm512_and_si512(candidate, _mm512_set1_epi32(static_cast<int>(0xFF000000u))));
    } else {
        return _mm512_cmpgt_epu32_mask(cell,
                                       _mm512_or_si512(candidate, _mm512_set1_epi32(0xFFFFFF)));
    }
}

/// PickRow sixteen pixels at a time; the last block's lanes past x1 are left alone.
template <bool Darker>
QV_AVX512 void PickRowAvx512(std::uint32_t* out, const TRGBQuad* row, int x0, int x1) {
    for (int x = x0; x < x1; x += 16) {
        const __mmask16 lanes = LanesUpTo(x, x1);
        const __m512i a = _mm512_maskz_loadu_epi32(lanes, row + x - 1);
        const __m512i b = _mm512_maskz_loadu_epi32(lanes, row + x);
        const __m512i c = _mm512_maskz_loadu_epi32(lanes, row + x + 1);
        __m512i m = _mm512_mask_blend_epi32(ReplacesAvx512<Darker>(b, a), a, b);
        m = _mm512_mask_blend_epi32(ReplacesAvx512<Darker>(c, m), m, c);
        _mm512_mask_storeu_epi32(out + x, lanes, m);
    }
}

/// PickColumn sixteen pixels at a time; two words have the same luminance when their difference
/// lies below the fourth byte.
template <bool Darker>
QV_AVX512 void PickColumnAvx512(TRGBQuad* out, const std::uint32_t* above, const std::uint32_t* row,
                                const std::uint32_t* below, const TRGBQuad* centre, int x0, int x1,
                                TRGBQuad* next) {
    const __m512i fourth = _mm512_set1_epi32(0x1000000);
    for (int x = x0; x < x1; x += 16) {
        const __mmask16 lanes = LanesUpTo(x, x1);
        if (next != nullptr) {
            __builtin_prefetch(next + x, 1);
        }
        const __m512i a = _mm512_maskz_loadu_epi32(lanes, above + x);
        const __m512i b = _mm512_maskz_loadu_epi32(lanes, row + x);
        const __m512i c = _mm512_maskz_loadu_epi32(lanes, below + x);
        const __m512i own = _mm512_maskz_loadu_epi32(lanes, centre + x);
        __m512i m = _mm512_mask_blend_epi32(ReplacesAvx512<Darker>(b, a), a, b);
        m = _mm512_mask_blend_epi32(ReplacesAvx512<Darker>(c, m), m, c);
        m = _mm512_mask_blend_epi32(_mm512_cmplt_epu32_mask(_mm512_xor_si512(own, m), fourth), m,
                                    own);
        _mm512_mask_storeu_epi32(out + x, lanes, m);
    }
}

/// StoreLumaAvx2 sixteen pixels at a time, the last block under a mask.
QV_AVX512 void StoreLumaAvx512(TRGBQuad* pixels, std::uint8_t* luma, std::size_t count,
                               const TRGBQuad* next) {
    const __m512i weights = _mm512_set1_epi32(0x001E3B0B); // blue 11, green 59, red 30, fourth 0
    const __m512i factor = _mm512_set1_epi16(5243);
    const __m512i colours = _mm512_set1_epi32(0xFFFFFF);
    for (std::size_t i = 0; i < count; i += 16) {
        const __mmask16 lanes = FirstLanes(count - i);
        if (next != nullptr) {
            __builtin_prefetch(next + i, 1);
        }
        const __m512i p = _mm512_maskz_loadu_epi32(lanes, pixels + i);
        const __m512i scaled = _mm512_madd_epi16(_mm512_maddubs_epi16(p, weights), factor);
        // The colour bytes from the pixel, the fourth byte from the shifted product.
        const __m512i updated =
            _mm512_ternarylogic_epi32(colours, p, _mm512_slli_epi32(scaled, 5), 0xCA);
        const __mmask16 changed = _mm512_mask_cmpneq_epi32_mask(lanes, updated, p);
        if (changed != 0) {
            _mm512_mask_storeu_epi32(pixels + i, lanes, updated);
        }
        if (luma != nullptr) {
            _mm_mask_storeu_epi8(luma + i, lanes,
                                 _mm512_cvtepi32_epi8(_mm512_srli_epi32(updated, 24)));
        }
    }
}

#pragma GCC diagnostic pop

/// CopyCells, eight pixels per gather instruction.
QV_AVX2 void CopyCellsAvx2(TRGBQuad* out, const TRGBQuad* in, const std::uint16_t* keys, int x0,
                           int x1, int width, int half, int rowShift, TRGBQuad* next) {
    const __m256i mask = _mm256_set1_epi32((1 << rowShift) - 1);
    const __m256i widths = _mm256_set1_epi32(width);
    const __m256i halves = _mm256_set1_epi32(half);
    const __m128i shift = _mm_cvtsi32_si128(rowShift);
    __m256i column =
        _mm256_add_epi32(_mm256_set1_epi32(x0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        if (next != nullptr && (x - x0) % 16 == 0) {
            __builtin_prefetch(next + x, 1);
        }
        const __m256i key =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + x)));
        const __m256i r = _mm256_and_si256(_mm256_srl_epi32(key, shift), mask);
        const __m256i c = _mm256_and_si256(key, mask);
        const __m256i rows = _mm256_mullo_epi32(_mm256_sub_epi32(halves, r), widths);
        const __m256i index =
            _mm256_add_epi32(_mm256_add_epi32(column, rows), _mm256_sub_epi32(c, halves));
        const __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), index, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        column = _mm256_add_epi32(column, _mm256_set1_epi32(8));
    }
    CopyCells(out, in, keys, x, x1, width, half, rowShift);
}

/// StoreLumaPlain eight pixels at a time in one pass, `luma` left out when null. The weighted sum
/// comes from byte multiply-adds; the word multiply-add that adds its two halves also multiplies
/// by 5243, and shifting the product left by 5 puts the quotient by 100 (see
/// DivisionByShiftIsExact: the product stays below 2^27) exactly into the fourth byte, from which
/// a byte blend takes it.
QV_AVX2 void StoreLumaAvx2(TRGBQuad* pixels, std::uint8_t* luma, std::size_t count,
                           const TRGBQuad* next) {
    const __m256i weights = _mm256_set1_epi32(0x001E3B0B); // blue 11, green 59, red 30, fourth 0
    const __m256i factor = _mm256_set1_epi16(5243);
    const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i fourthBytes =
        _mm256_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 7, 11, 15,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + i);
        if (next != nullptr && i % 16 == 0) {
            __builtin_prefetch(next + i, 1);
        }
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i scaled = _mm256_madd_epi16(_mm256_maddubs_epi16(p, weights), factor);
        const __m256i updated = _mm256_blendv_epi8(p, _mm256_slli_epi32(scaled, 5), fourth);
        const __m256i differ = _mm256_xor_si256(updated, p);
        if (_mm256_testz_si256(differ, differ) == 0) {
            _mm256_storeu_si256(at, updated);
        }
        if (luma != nullptr) {
            const __m256i bytes = _mm256_shuffle_epi8(updated, fourthBytes);
            const auto low = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 0));
            const auto high = static_cast<std::uint32_t>(_mm256_extract_epi32(bytes, 4));
            std::memcpy(luma + i, &low, 4);
            std::memcpy(luma + i + 4, &high, 4);
        }
    }
    std::uint8_t tail[8];
    StoreLumaPlain(pixels + i, luma != nullptr ? luma + i : tail, count - i);
}

#endif

/// The pick of column x of a row of `width` pixels, where columns outside the row repeat the end
/// pixel: a copy next to its original in scan order never changes which pixel is the first
/// extreme, so the pick is that of the box cut at the edge.
std::uint32_t PickAt(const TRGBQuad* row, int width, int x, bool darker) {
    const TRGBQuad cells[3] = {row[std::max(0, x - 1)], row[x], row[std::min(width - 1, x + 1)]};
    std::uint32_t picks[2] = {};
    PickRow(picks, cells, 1, 2, darker);
    return picks[1];
}

/// The picks of a whole row of `width` pixels (see PickAt for the ends).
void PickRowOfRow(std::uint32_t* out, const TRGBQuad* row, int width, bool darker) {
    out[0] = PickAt(row, width, 0, darker);
    if (width == 1) {
        return;
    }
    out[width - 1] = PickAt(row, width, width - 1, darker);
#ifdef QV_AVX2_PATHS
    if (UseAvx512()) {
        darker ? PickRowAvx512<true>(out, row, 1, width - 1)
               : PickRowAvx512<false>(out, row, 1, width - 1);
        return;
    }
    if (UseAvx2()) {
        darker ? PickRowAvx2<true>(out, row, 1, width - 1)
               : PickRowAvx2<false>(out, row, 1, width - 1);
        return;
    }
#endif
    PickRow(out, row, 1, width - 1, darker);
}

/// `next`, when not null, is the output row to come (see StoreLumaOf).
void PickColumnOfRows(TRGBQuad* out, const std::uint32_t* above, const std::uint32_t* row,
                      const std::uint32_t* below, const TRGBQuad* centre, int x0, int x1,
                      bool darker, TRGBQuad* next) {
#ifdef QV_AVX2_PATHS
    if (UseAvx512()) {
        darker ? PickColumnAvx512<true>(out, above, row, below, centre, x0, x1, next)
               : PickColumnAvx512<false>(out, above, row, below, centre, x0, x1, next);
        return;
    }
    if (UseAvx2()) {
        darker ? PickColumnAvx2<true>(out, above, row, below, centre, x0, x1, next)
               : PickColumnAvx2<false>(out, above, row, below, centre, x0, x1, next);
        return;
    }
#endif
    static_cast<void>(next); // only the vector path fetches ahead
    PickColumn(out, above, row, below, centre, x0, x1, darker);
}

/// StoreLumaPlain by the fastest path at hand; `luma` may be null. `next`, when not null, is the
/// row of `count` pixels to come, fetched meanwhile: rows follow each other downwards in memory,
/// which the processor's own prefetching is slow to follow.
void StoreLumaOf(TRGBQuad* pixels, std::uint8_t* luma, std::size_t count,
                 const TRGBQuad* next = nullptr) {
#ifdef QV_AVX2_PATHS
    if (UseAvx512()) {
        StoreLumaAvx512(pixels, luma, count, next);
        return;
    }
    if (UseAvx2()) {
        StoreLumaAvx2(pixels, luma, count, next);
        return;
    }
#endif
    static_cast<void>(next); // only the vector path fetches ahead
    constexpr std::size_t Piece = 1024;
    std::uint8_t scratch[Piece];
    for (std::size_t start = 0; start < count; start += Piece) {
        const std::size_t n = std::min(Piece, count - start);
        StoreLumaPlain(pixels + start, luma != nullptr ? luma + start : scratch, n);
    }
}

} // namespace

void StoreLuminance(TRGBQuad* pixels, std::size_t count) {
    StoreLumaOf(pixels, nullptr, count);
}

std::vector<TComparator> SelectionNetwork(int wires, int rank) {
    const TNetwork network = BuildSelection(wires, rank);
    return {network.Steps.begin(), network.Steps.begin() + network.Count};
}

std::uint32_t MiddleKey(std::span<std::uint32_t> keys) {
    if (keys.size() == 9) {
        RunNetwork<Median9>(keys.data());
        return keys[4];
    }
    if (keys.size() == 25) {
        RunNetwork<Median25>(keys.data());
        return keys[12];
    }
    const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2);
    std::nth_element(keys.begin(), middle, keys.end());
    return *middle;
}

TRankRows::TRankRows(TRGBQuad* src, int width, int height, int half, bool lumaRows)
    : fSrc(src)
    , fWidth(width)
    , fHeight(height)
    , fHalf(half)
    , fLumaRows(lumaRows) {
    const auto lanes = static_cast<std::size_t>(width);
    for (auto& row : fLuma) {
        row.resize(lumaRows ? lanes : 0);
    }
    for (auto& row : fRows) {
        row.resize(lanes);
    }
    fLow.resize(lanes);
    fMid.resize(lanes);
    fHigh.resize(lanes);
    fKeys.resize(lanes);
}

void TRankRows::Advance(int y) {
    // Row by row rather than over the whole picture first: the rows the passes then read are
    // still in the cache, and no picture-sized plane is allocated.
    const int last = std::min(fHeight, y + fHalf + 1);
    fDone = std::max(fDone, y - fHalf);
    for (; fDone < last; ++fDone) {
        std::uint8_t* luma =
            fLumaRows ? fLuma[static_cast<std::size_t>(fDone % 5)].data() : nullptr;
        const TRGBQuad* next = fDone + 1 < fHeight ? fSrc + Base(fDone + 1) : nullptr;
        StoreLumaOf(fSrc + Base(fDone), luma, static_cast<std::size_t>(fWidth), next);
    }
}

const std::uint8_t* TRankRows::LumaRow(int y) const {
    return fLuma[static_cast<std::size_t>(y % 5)].data();
}

std::size_t TRankRows::Base(int y) const {
    return static_cast<std::size_t>(fHeight - 1 - y) * static_cast<std::size_t>(fWidth);
}

void TRankRows::Copy(TRGBQuad* dst, int y, int x0, int x1, int rowShift) const {
    TRGBQuad* out = dst + Base(y);
    const TRGBQuad* in = fSrc + Base(y);
#ifdef QV_AVX2_PATHS
    if (UseAvx2()) {
        TRGBQuad* next = y + 1 < fHeight ? dst + Base(y + 1) : nullptr;
        if (fHalf == 1 && UseAvx512()) {
            CopyCells3Avx512(out, in, fKeys.data(), x0, x1, fWidth, next);
        } else if (fHalf == 1) {
            CopyCells3Avx2(out, in, fKeys.data(), x0, x1, fWidth, next);
        } else {
            CopyCellsAvx2(out, in, fKeys.data(), x0, x1, fWidth, fHalf, rowShift, next);
        }
        return;
    }
#endif
    CopyCells(out, in, fKeys.data(), x0, x1, fWidth, fHalf, rowShift);
}

void TRankRows::Extreme3(TRGBQuad* dst, int y, bool darker) {
    if (darker != fRowsDarker) {
        fRowOf = {-1, -1, -1};
        fRowsDarker = darker;
    }
    // Rows outside the picture repeat the edge row, which (as for the columns, see PickAt) leaves
    // the first extreme of the cut box.
    std::array<const std::uint32_t*, 3> rows{};
    for (int r = 0; r < 3; ++r) {
        const int image = std::clamp(y - 1 + r, 0, fHeight - 1);
        const auto slot = static_cast<std::size_t>(image % 3);
        if (fRowOf[slot] != image) {
            PickRowOfRow(fRows[slot].data(), fSrc + Base(image), fWidth, darker);
            fRowOf[slot] = image;
        }
        rows[static_cast<std::size_t>(r)] = fRows[slot].data();
    }
    TRGBQuad* next = y + 1 < fHeight ? dst + Base(y + 1) : nullptr;
    PickColumnOfRows(dst + Base(y), rows[0], rows[1], rows[2], fSrc + Base(y), 0, fWidth, darker,
                     next);
}

void TRankRows::Median3(TRGBQuad* dst, int y) {
    if (y >= 1 && y < fHeight - 1) {
        Columns3(fLow.data(), fMid.data(), fHigh.data(), LumaRow(y - 1), LumaRow(y), LumaRow(y + 1),
                 fWidth);
        Combine3(fKeys.data(), fLow.data(), fMid.data(), fHigh.data(), 1, fWidth - 1);
        Copy(dst, y, 1, fWidth - 1, 2);
    }
}

void TRankRows::Median5(TRGBQuad* dst, int y) {
    Select25(fKeys.data(), LumaRow(y - 2), LumaRow(y - 1), LumaRow(y), LumaRow(y + 1),
             LumaRow(y + 2), 2, fWidth - 2);
    Copy(dst, y, 2, fWidth - 2, 3);
}

} // namespace qv::filters
