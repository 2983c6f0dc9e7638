#include "core/effects/UImageEffects.h"

#include "core/base/Numeric.h"
#include "core/base/RowBands.h"
#include "core/base/Vectorise.h"
#include "core/effects/ReliefLuminance.h"
#include "core/simd/EffectRows.h"
#include "core/simd/Isa.h"
#include "core/simd/Kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace qv {

namespace {

// Runs a hand-written AVX2 row loop where the processor has it, then the portable loop over the
// pixels it left; `rest` takes the row from the first pixel left and the number left.
template <class Fast, class Rest>
void Dispatch(std::uint8_t* row, std::size_t pixels, Fast fast, Rest rest) {
    const std::size_t done = UseAvx2() ? fast(row, pixels) : 0;
    rest(row + 3 * done, pixels - done);
}

// The bytes added to the average by the tinting effects, each at most 255 (blue in bits 0-7).
constexpr std::uint32_t TintAddend(std::uint32_t blue, std::uint32_t green,
                                   std::uint32_t red) noexcept {
    return std::min(255u, blue) | (std::min(255u, green) << 8) | (std::min(255u, red) << 16);
}

// Makes `bitmap` the 24-bit picture the row loops rewrite and returns the picture to read the
// rows from first: `bitmap` itself in place, else `source` when it is 24-bit already (each row is
// copied just before its loop runs, one pass over the memory instead of a copy and a second
// pass), else a 24-bit conversion of `source` made in `bitmap`.
const TBitmap& RowSource(const TBitmap& source, TBitmap& bitmap) {
    if (&source == &bitmap || source.PixelFormat() != pf24bit) {
        if (&source != &bitmap) {
            bitmap = source;
        }
        bitmap.SetPixelFormat(pf24bit);
        return bitmap;
    }
    bitmap.PrepareForOverwrite(source.Width(), source.Height(), pf24bit);
    return source;
}

// Hands each row of the result to `rowFn` (see RowSource), bands of about a quarter mebibyte on
// the band threads (every row stands alone, so the result is the same), reporting progress
// after the bands so that a cancel request is seen quickly without a call per row.
template <class RowFn>
void ForEachRow(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress,
                RowFn&& rowFn) {
    const TBitmap& from = RowSource(source, bitmap);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    if (width == 0 || height == 0) {
        return;
    }
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    const int band = std::max(1, (1 << 18) / (3 * width));
    ForEachRowBand(
        height, band,
        [&](int top, int bottom) {
            ForRowsUpwards(top, bottom, [&](int y) {
                std::uint8_t* row = bitmap.ScanLine(y);
                if (&from != &bitmap) {
                    std::memcpy(row, from.ScanLine(y), rowBytes);
                }
                rowFn(row, width);
            });
        },
        [&](int done) { ReportProgress(progress, static_cast<double>(done) / height); });
}

// The row loops. Each takes a row's pixel bytes and its number of pixels; the arithmetic is the
// rules' own, written with 16- and 32-bit unsigned values so the compiler can vectorise it.

QV_PIXEL_LOOP void NegativeRow(std::uint8_t* __restrict row, std::size_t pixels) {
    for (std::size_t i = 0; i < 3 * pixels; ++i) {
        row[i] = static_cast<std::uint8_t>(255u - row[i]);
    }
}

// `threshold` already limited to 0..256, where the rule's signed comparison is decided by it.
// 255 - v is the byte's complement, and v < threshold reads v <= threshold - 1, which fits in a
// byte once threshold 0 (nothing changes) is set aside: byte-wide lanes, four times as many as
// the 32-bit arithmetic would fill.
QV_PIXEL_LOOP void SolarizeRow(std::uint8_t* __restrict row, std::size_t pixels,
                               std::uint32_t threshold) {
    if (threshold == 0) {
        return;
    }
    const auto last = static_cast<std::uint8_t>(threshold - 1);
    for (std::size_t i = 0; i < 3 * pixels; ++i) {
        const std::uint8_t v = row[i];
        row[i] = v <= last ? static_cast<std::uint8_t>(~v) : v;
    }
}

// Posterize has a division per byte, so it goes through a table; two bytes at a time through a
// table of byte pairs halves the lookups.
class TPairTable {
public:
    explicit TPairTable(const std::array<std::uint8_t, 256>& bytes) {
        for (std::uint32_t pair = 0; pair < fPairs.size(); ++pair) {
            fPairs[pair] = static_cast<std::uint16_t>(bytes[pair & 0xFFu] |
                                                      (std::uint32_t{bytes[pair >> 8]} << 8));
        }
        fBytes = bytes;
    }

    void Apply(std::uint8_t* row, std::size_t count) const noexcept {
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            std::uint16_t pairs[4];
            std::memcpy(pairs, row + i, sizeof pairs);
            for (std::uint16_t& pair : pairs) {
                pair = fPairs[pair];
            }
            std::memcpy(row + i, pairs, sizeof pairs);
        }
        for (; i < count; ++i) {
            row[i] = fBytes[row[i]];
        }
    }

private:
    std::array<std::uint16_t, 65536> fPairs{};
    std::array<std::uint8_t, 256> fBytes{};
};

// Posterize's byte table: v / step rounded half to even, times step, at most 255.
std::array<std::uint8_t, 256> PosterizeBytes(std::int32_t step) {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        // A double quotient of two integers below 2^31 is exact enough to see halves as halves.
        const double quotient = static_cast<double>(v) / static_cast<double>(step);
        const std::int64_t product = static_cast<std::int64_t>(step) * RoundHalfEven(quotient);
        table[static_cast<std::size_t>(v)] =
            static_cast<std::uint8_t>(std::min<std::int64_t>(255, product));
    }
    return table;
}

} // namespace

TBitmap& Sepia(const TBitmap& source, TBitmap& bitmap, std::uint8_t depth,
               const TProgressFn& progress) {
    simd::TAverageTintRow* const tint = simd::kAverageTintRow.Active();
    ForEachRow(source, bitmap, progress, [depth, tint](std::uint8_t* row, int width) {
        tint(row, static_cast<std::size_t>(width), TintAddend(0, depth, 2 * depth));
    });
    return bitmap;
}

TBitmap& PurpleHaze(const TBitmap& source, TBitmap& bitmap, std::uint8_t depth,
                    const TProgressFn& progress) {
    simd::TAverageTintRow* const tint = simd::kAverageTintRow.Active();
    ForEachRow(source, bitmap, progress, [depth, tint](std::uint8_t* row, int width) {
        tint(row, static_cast<std::size_t>(width), TintAddend(2 * depth, 0, depth));
    });
    return bitmap;
}

TBitmap& GrayScaleAvg(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress) {
    simd::TAverageTintRow* const tint = simd::kAverageTintRow.Active();
    ForEachRow(source, bitmap, progress, [tint](std::uint8_t* row, int width) {
        tint(row, static_cast<std::size_t>(width), 0);
    });
    return bitmap;
}

TBitmap& Flaxen(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress) {
    simd::TPixelRow* const flaxen = simd::kFlaxenRow.Active();
    ForEachRow(source, bitmap, progress, [flaxen](std::uint8_t* row, int width) {
        flaxen(row, static_cast<std::size_t>(width));
    });
    return bitmap;
}

TBitmap& GrayScaleAdv(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress) {
    simd::TPixelRow* const grey = simd::kWeightedGreyRow.Active();
    ForEachRow(source, bitmap, progress, [grey](std::uint8_t* row, int width) {
        grey(row, static_cast<std::size_t>(width));
    });
    return bitmap;
}

TBitmap& Negative(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress) {
    ForEachRow(source, bitmap, progress, [](std::uint8_t* row, int width) {
        NegativeRow(row, static_cast<std::size_t>(width));
    });
    return bitmap;
}

TBitmap& Posterize(const TBitmap& source, TBitmap& bitmap, std::int32_t step,
                   const TProgressFn& progress) {
    if (step == 0) {
        if (&source != &bitmap) {
            bitmap = source;
        }
        bitmap.SetPixelFormat(pf24bit);
        if (bitmap.Empty()) {
            return bitmap; // nothing is divided
        }
        if (bitmap.ScanLine(0)[0] == 0) {
            throw EInvalidOp("Invalid floating point operation");
        }
        throw EZeroDivide("Floating point division by zero");
    }
    const auto bytes = PosterizeBytes(step);
    const auto table = std::make_unique<TPairTable>(bytes);
    // The step's magnitude where it fits the vector arithmetic, else 0 (the table does it all).
    const auto magnitude = static_cast<std::uint32_t>(std::min<std::int64_t>(
        std::llabs(std::int64_t{step}), std::numeric_limits<std::uint32_t>::max()));
    const bool lanes = UseAvx2() && simd::avx2::PosterizeFits(magnitude, bytes.data());
    ForEachRow(source, bitmap, progress, [&](std::uint8_t* row, int width) {
        const std::size_t count = 3 * static_cast<std::size_t>(width);
        const std::size_t done = lanes ? simd::avx2::PosterizeBytes(row, count, magnitude) : 0;
        table->Apply(row + done, count - done);
    });
    return bitmap;
}

TBitmap& Solarize(const TBitmap& source, TBitmap& bitmap, std::int32_t threshold,
                  const TProgressFn& progress) {
    const auto limited = static_cast<std::uint32_t>(std::clamp<std::int32_t>(threshold, 0, 256));
    ForEachRow(source, bitmap, progress, [limited](std::uint8_t* row, int width) {
        SolarizeRow(row, static_cast<std::size_t>(width), limited);
    });
    return bitmap;
}

TBitmap& Threshold(const TBitmap& source, TBitmap& bitmap, std::int32_t level, TColorBytes light,
                   TColorBytes dark, const TProgressFn& progress) {
    const std::int32_t limited = std::clamp<std::int32_t>(level, -1, 255);
    simd::TThresholdRow* const threshold = simd::kThresholdRow.Active();
    ForEachRow(source, bitmap, progress, [&](std::uint8_t* row, int width) {
        threshold(row, static_cast<std::size_t>(width), limited, light, dark);
    });
    return bitmap;
}

namespace {

// Relief's last step for a run of pixels: grey clamp(offset + right - here) from luminances.
QV_PIXEL_LOOP void ReliefGreys(std::uint8_t* __restrict pixels, std::size_t count,
                               const std::int32_t* __restrict lums, std::int32_t offset) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t v = std::clamp(offset + lums[i + 3] - lums[i], 0, 255);
        pixels[3 * i] = static_cast<std::uint8_t>(v);
        pixels[3 * i + 1] = static_cast<std::uint8_t>(v);
        pixels[3 * i + 2] = static_cast<std::uint8_t>(v);
    }
}

} // namespace

TBitmap& Relief(const TBitmap& source, TBitmap& bitmap, std::int32_t offset,
                const TProgressFn& progress) {
    const TFastLum& lum = TFastLum::Instance();
    // Beyond +-510 the clamp decides alone; narrowing keeps offset + difference in range.
    const std::int32_t k = std::clamp<std::int32_t>(offset, -1024, 1024);
    ForEachRow(source, bitmap, progress, [&](std::uint8_t* row, int width) {
        // Pieces of the row: the luminances of a piece and the three pixels after it are read
        // before the piece is written, so every pixel is read as the row was.
        constexpr std::size_t kPiece = 512;
        std::int32_t lums[kPiece + 3];
        const auto pixels = static_cast<std::size_t>(width);
        // The vector loop does most of the row in one pass; the pieces finish it. The last
        // pixel, which it leaves as it was, is read after it, when the row's end is in cache.
        const std::size_t first =
            UseAvx512() ? simd::avx512::ReliefRow(row, pixels, lum.WideTable(), k)
            : UseAvx2() ? simd::avx2::ReliefRow(row, pixels, lum.WideTable(), k)
                        : 0;
        const std::uint8_t* end = row + 3 * (pixels - 1);
        const std::int32_t last = lum(end[2], end[1], end[0]);
        for (std::size_t start = first; start < pixels; start += kPiece) {
            const std::size_t count = std::min(kPiece, pixels - start);
            const std::size_t known = std::min(count + 3, pixels - start);
            lum.Row(row + 3 * start, known, lums);
            // Past the row's end the last pixel stands in as the right-hand neighbour.
            for (std::size_t i = known; i < count + 3; ++i) {
                lums[i] = last;
            }
            const std::size_t fast =
                UseAvx2() ? simd::avx2::ReliefGreyRow(row + 3 * start, count, lums, k) : 0;
            ReliefGreys(row + 3 * (start + fast), count - fast, lums + fast, k);
        }
    });
    return bitmap;
}

namespace {

// One emboss step of row `row` against the row below it; returns whether a byte changed.
// (255 - b + a) >> 1 is the average of a and the complement of b rounded down, which byte
// arithmetic gives without carrying into a ninth bit: (a & c) + ((a ^ c) >> 1).
QV_PIXEL_LOOP bool EmbossRow(std::uint8_t* __restrict row, const std::uint8_t* __restrict below,
                             int width) noexcept {
    const std::size_t bytes = 3 * static_cast<std::size_t>(width);
    const std::size_t inner = width > 3 ? bytes - 9 : 0;
    std::uint8_t changed = 0;
    for (std::size_t i = 0; i < inner; ++i) {
        const std::uint8_t a = row[i];
        const auto c = static_cast<std::uint8_t>(~below[i + 9]);
        const auto value = static_cast<std::uint8_t>((a & c) + ((a ^ c) >> 1));
        changed |= static_cast<std::uint8_t>(value ^ a);
        row[i] = value;
    }
    // The last three pixels lean on the last pixel of the row below.
    const std::uint8_t* edge = below + bytes - 3;
    for (std::size_t i = inner; i < bytes; ++i) {
        const auto value = static_cast<std::uint8_t>((255u - edge[i % 3] + row[i]) >> 1);
        changed |= static_cast<unsigned>(value ^ row[i]);
        row[i] = value;
    }
    return changed != 0;
}

} // namespace

TBitmap& Emboss(TBitmap& bitmap, std::int32_t amount, const TProgressFn& progress) {
    bitmap.SetPixelFormat(pf24bit);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    if (amount < 0 || width == 0 || height < 2) {
        return bitmap;
    }
    // 64 bits: an amount of 2^31 - 1 asks for 2^31 passes.
    const std::int64_t passes = std::int64_t{amount} + 1;
    // Every row but the bottom one changes, reading the row below as it was before the pass.
    const int rows = height - 1;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    const int band = std::max(1, (1 << 18) / (3 * width));
    const int bands = (rows + band - 1) / band;
    // On several threads a band's last row would read the next band's first row after that band
    // may have rewritten it: those rows are kept as they were before each pass.
    const bool shared = BandThreads() > 1 && bands > 1;
    std::vector<std::uint8_t> edges(shared ? static_cast<std::size_t>(bands - 1) * rowBytes : 0);
    for (std::int64_t pass = 0; pass < passes; ++pass) {
        for (int b = 1; shared && b < bands; ++b) {
            std::memcpy(edges.data() + static_cast<std::size_t>(b - 1) * rowBytes,
                        bitmap.ScanLine(b * band), rowBytes);
        }
        std::atomic<bool> changed{false};
        ForEachRowBand(
            rows, band,
            [&](int top, int bottom) {
                bool mine = false;
                for (int y = top; y < bottom; ++y) {
                    const std::uint8_t* below =
                        shared && y + 1 == bottom && bottom < rows
                            ? edges.data() + static_cast<std::size_t>(bottom / band - 1) * rowBytes
                            : bitmap.ScanLine(y + 1);
                    mine = EmbossRow(bitmap.ScanLine(y), below, width) || mine;
                }
                if (mine) {
                    changed.store(true, std::memory_order_relaxed);
                }
            },
            [&](int done) {
                ReportProgress(progress,
                               (static_cast<double>(pass) + static_cast<double>(done) / rows) /
                                   static_cast<double>(passes));
            });
        if (!changed.load(std::memory_order_relaxed)) {
            break; // a fixed point: every further pass would leave the picture as it is
        }
    }
    return bitmap;
}

namespace {

// For PaletteMap: the candidates that can be nearest somewhere in each 8x8x8 cell of the colour
// cube, as a bit set of palette indices, so most pixels need no distance at all.
class TPaletteCells {
public:
    static const TPaletteCells& Instance() {
        static const TPaletteCells cells;
        return cells;
    }

    [[nodiscard]] unsigned Nearest(unsigned red, unsigned green, unsigned blue) const noexcept {
        unsigned candidates = fCells[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)];
        if ((candidates & (candidates - 1)) == 0) {
            return static_cast<unsigned>(std::countr_zero(candidates));
        }
        // The search of the rule among the candidates, in index order: the best distance is
        // replaced only by a strictly smaller one, so the lower index wins a tie.
        unsigned best = 0;
        int bestDistance = 195075;
        for (; candidates != 0; candidates &= candidates - 1) {
            const auto i = static_cast<unsigned>(std::countr_zero(candidates));
            const int distance = Distance(kEffectPalette[i], static_cast<int>(red),
                                          static_cast<int>(green), static_cast<int>(blue));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }

private:
    static int Distance(const TPaletteColor& c, int red, int green, int blue) noexcept {
        return (red - c.Red) * (red - c.Red) + (green - c.Green) * (green - c.Green) +
               (blue - c.Blue) * (blue - c.Blue);
    }

    TPaletteCells() {
        for (unsigned cell = 0; cell < fCells.size(); ++cell) {
            const int lows[3] = {static_cast<int>(cell >> 10) * 8,
                                 static_cast<int>((cell >> 5) & 31u) * 8,
                                 static_cast<int>(cell & 31u) * 8};
            fCells[cell] = Candidates(lows);
        }
    }

    // Entry i can be nearest (or tie for nearest) somewhere in the cell only if its smallest
    // distance to the cell does not exceed the largest distance of every entry to the cell.
    static std::uint16_t Candidates(const int (&lows)[3]) noexcept {
        int nearest[10];
        int bound = 195075 + 1;
        for (int i = 0; i < 10; ++i) {
            const int coords[3] = {kEffectPalette[i].Red, kEffectPalette[i].Green,
                                   kEffectPalette[i].Blue};
            int least = 0;
            int most = 0;
            for (int axis = 0; axis < 3; ++axis) {
                const int low = lows[axis];
                const int high = low + 7;
                const int c = coords[axis];
                const int gap = c < low ? low - c : (c > high ? c - high : 0);
                const int far = std::max(c - low, high - c);
                least += gap * gap;
                most += far * far;
            }
            nearest[i] = least;
            bound = std::min(bound, most);
        }
        std::uint16_t set = 0;
        for (int i = 0; i < 10; ++i) {
            if (nearest[i] <= bound) {
                set = static_cast<std::uint16_t>(set | (1u << i));
            }
        }
        return set;
    }

    std::array<std::uint16_t, 32 * 32 * 32> fCells{};
};

/// The palette as pixel words (blue | green << 8 | red << 16) for the vector path.
constexpr std::array<std::uint32_t, 10> kEffectPaletteWords = [] {
    std::array<std::uint32_t, 10> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = kEffectPalette[i].Blue | std::uint32_t{kEffectPalette[i].Green} << 8 |
                   std::uint32_t{kEffectPalette[i].Red} << 16;
    }
    return words;
}();

void PaletteMapRow(std::uint8_t* row, std::size_t pixels, const TPaletteCells& cells) {
    // Screen pictures repeat colours along a row: remember the last one.
    std::uint32_t lastKey = 0xFFFFFFFFu;
    unsigned lastIndex = 0;
    for (std::uint8_t* end = row + 3 * pixels; row != end; row += 3) {
        const std::uint32_t key =
            row[0] | (std::uint32_t{row[1]} << 8) | (std::uint32_t{row[2]} << 16);
        if (key != lastKey) {
            lastKey = key;
            lastIndex = cells.Nearest(row[2], row[1], row[0]);
        }
        const TPaletteColor& color = kEffectPalette[lastIndex];
        row[0] = color.Blue;
        row[1] = color.Green;
        row[2] = color.Red;
    }
}

} // namespace

TBitmap& PaletteMap(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress) {
    const TPaletteCells& cells = TPaletteCells::Instance();
    const bool widest = UseAvx512();
    ForEachRow(source, bitmap, progress, [&cells, widest](std::uint8_t* row, int width) {
        const auto pixels = static_cast<std::size_t>(width);
        const std::size_t done =
            widest ? simd::avx512::NearestColourRow(row, pixels, kEffectPaletteWords.data()) : 0;
        Dispatch(
            row + 3 * done, pixels - done,
            [](std::uint8_t* r, std::size_t n) {
                return simd::avx2::NearestColourRow(r, n, kEffectPaletteWords.data());
            },
            [&cells](std::uint8_t* r, std::size_t n) { PaletteMapRow(r, n, cells); });
    });
    return bitmap;
}

TBitmap& Gold(const TBitmap& source, TBitmap& bitmap, const TProgressFn& progress,
              const std::function<void(const TBitmap&)>& stepDone) {
    if (!stepDone) {
        // Nobody watches the steps: one pass does all three.
        simd::TPixelRow* const gold = simd::kGoldRow.Active();
        ForEachRow(source, bitmap, progress, [gold](std::uint8_t* row, int width) {
            gold(row, static_cast<std::size_t>(width));
        });
        return bitmap;
    }
    Solarize(source, bitmap, 128, ProgressPart(progress, 0.0, 1.0 / 3));
    stepDone(bitmap);
    Flaxen(bitmap, ProgressPart(progress, 1.0 / 3, 2.0 / 3));
    stepDone(bitmap);
    Sepia(bitmap, 30, ProgressPart(progress, 2.0 / 3, 1.0));
    stepDone(bitmap);
    return bitmap;
}

// The in-place forms: the picture is its own source.

TBitmap& Sepia(TBitmap& bitmap, std::uint8_t depth, const TProgressFn& progress) {
    return Sepia(bitmap, bitmap, depth, progress);
}

TBitmap& PurpleHaze(TBitmap& bitmap, std::uint8_t depth, const TProgressFn& progress) {
    return PurpleHaze(bitmap, bitmap, depth, progress);
}

TBitmap& GrayScaleAvg(TBitmap& bitmap, const TProgressFn& progress) {
    return GrayScaleAvg(bitmap, bitmap, progress);
}

TBitmap& Flaxen(TBitmap& bitmap, const TProgressFn& progress) {
    return Flaxen(bitmap, bitmap, progress);
}

TBitmap& GrayScaleAdv(TBitmap& bitmap, const TProgressFn& progress) {
    return GrayScaleAdv(bitmap, bitmap, progress);
}

TBitmap& Negative(TBitmap& bitmap, const TProgressFn& progress) {
    return Negative(bitmap, bitmap, progress);
}

TBitmap& Solarize(TBitmap& bitmap, std::int32_t threshold, const TProgressFn& progress) {
    return Solarize(bitmap, bitmap, threshold, progress);
}

TBitmap& Threshold(TBitmap& bitmap, std::int32_t level, TColorBytes light, TColorBytes dark,
                   const TProgressFn& progress) {
    return Threshold(bitmap, bitmap, level, light, dark, progress);
}

TBitmap& Relief(TBitmap& bitmap, std::int32_t offset, const TProgressFn& progress) {
    return Relief(bitmap, bitmap, offset, progress);
}

TBitmap& PaletteMap(TBitmap& bitmap, const TProgressFn& progress) {
    return PaletteMap(bitmap, bitmap, progress);
}

TBitmap& Posterize(TBitmap& bitmap, std::int32_t step, const TProgressFn& progress) {
    return Posterize(bitmap, bitmap, step, progress);
}

TBitmap& Emboss(const TBitmap& source, TBitmap& bitmap, std::int32_t amount,
                const TProgressFn& progress) {
    // Every pass reads rows that the pass before rewrote, so the first one cannot stream from
    // the source: the picture is copied, then embossed in place.
    if (&source != &bitmap) {
        bitmap = source;
    }
    return Emboss(bitmap, amount, progress);
}

TBitmap& Gold(TBitmap& bitmap, const TProgressFn& progress,
              const std::function<void(const TBitmap&)>& stepDone) {
    return Gold(bitmap, bitmap, progress, stepDone);
}

} // namespace qv
