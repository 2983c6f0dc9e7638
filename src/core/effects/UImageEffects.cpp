#include "core/effects/UImageEffects.h"

#include "core/base/Numeric.h"
#include "core/effects/ReliefLuminance.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace qv {

namespace {

// Converts to 24 bits, then hands each row from the top to `rowFn`, reporting progress after
// bands of about a mebibyte so that a cancel request is seen quickly without a call per row.
template <class RowFn>
void ForEachRow(TBitmap& bitmap, const TProgressFn& progress, RowFn&& rowFn) {
    bitmap.SetPixelFormat(pf24bit);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    if (width == 0 || height == 0) {
        return;
    }
    const int band = progress ? std::max(1, (1 << 20) / (3 * width)) : height;
    for (int top = 0; top < height; top += band) {
        const int bottom = std::min(height, top + band);
        for (int y = top; y < bottom; ++y) {
            rowFn(bitmap.ScanLine(y), width);
        }
        ReportProgress(progress, static_cast<double>(bottom) / height);
    }
}

// A table from one byte to its new value, for the effects that treat every byte alike.
using TByteTable = std::array<std::uint8_t, 256>;

TBitmap& ApplyByteTable(TBitmap& bitmap, const TByteTable& table, const TProgressFn& progress) {
    ForEachRow(bitmap, progress, [&table](std::uint8_t* row, int width) {
        const std::size_t count = 3 * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < count; ++i) {
            row[i] = table[row[i]];
        }
    });
    return bitmap;
}

// A table from the channel sum B + G + R (0..765) to the new pixel, packed blue | green << 8 |
// red << 16, for the effects that depend on the sum alone.
using TSumTable = std::array<std::uint32_t, 766>;

TBitmap& ApplySumTable(TBitmap& bitmap, const TSumTable& table, const TProgressFn& progress) {
    ForEachRow(bitmap, progress, [&table](std::uint8_t* row, int width) {
        for (std::uint8_t* end = row + 3 * static_cast<std::size_t>(width); row != end; row += 3) {
            const std::uint32_t pixel = table[unsigned{row[0]} + row[1] + row[2]];
            row[0] = static_cast<std::uint8_t>(pixel);
            row[1] = static_cast<std::uint8_t>(pixel >> 8);
            row[2] = static_cast<std::uint8_t>(pixel >> 16);
        }
    });
    return bitmap;
}

constexpr std::uint32_t Pack(unsigned blue, unsigned green, unsigned red) noexcept {
    return blue | (green << 8) | (red << 16);
}

// The tone of Sepia and PurpleHaze: the average, and the average plus depth and twice depth.
TSumTable ToneTable(std::uint8_t depth, bool purple) {
    TSumTable table{};
    for (unsigned sum = 0; sum < table.size(); ++sum) {
        const unsigned average = sum / 3;
        const unsigned once = std::min(255u, average + depth);
        const unsigned twice = std::min(255u, average + 2u * depth);
        table[sum] = purple ? Pack(twice, average, once) : Pack(average, once, twice);
    }
    return table;
}

// The luminance of GrayScaleAdv and Threshold; the weights add up to 256, so it is at most 255.
inline unsigned WeightedLuma(const std::uint8_t* pixel) noexcept {
    return (77u * pixel[2] + 150u * pixel[1] + 29u * pixel[0]) >> 8;
}

// Posterize's table, or the error a zero step raises on the first byte it would divide.
TByteTable PosterizeTable(std::int32_t step) {
    TByteTable table{};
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

TBitmap& Sepia(TBitmap& bitmap, std::uint8_t depth, const TProgressFn& progress) {
    return ApplySumTable(bitmap, ToneTable(depth, false), progress);
}

TBitmap& PurpleHaze(TBitmap& bitmap, std::uint8_t depth, const TProgressFn& progress) {
    return ApplySumTable(bitmap, ToneTable(depth, true), progress);
}

TBitmap& GrayScaleAvg(TBitmap& bitmap, const TProgressFn& progress) {
    TSumTable table{};
    for (unsigned sum = 0; sum < table.size(); ++sum) {
        table[sum] = Pack(sum / 3, sum / 3, sum / 3);
    }
    return ApplySumTable(bitmap, table, progress);
}

TBitmap& Flaxen(TBitmap& bitmap, const TProgressFn& progress) {
    ForEachRow(bitmap, progress, [](std::uint8_t* row, int width) {
        for (std::uint8_t* end = row + 3 * static_cast<std::size_t>(width); row != end; row += 3) {
            const unsigned blue = row[0];
            const unsigned green = row[1];
            const unsigned red = row[2];
            const unsigned newGreen = (2 * green + blue) / 3;
            row[2] = static_cast<std::uint8_t>((red + green + blue) / 3);
            row[1] = static_cast<std::uint8_t>(newGreen);
            row[0] = static_cast<std::uint8_t>((2 * blue + newGreen) / 3);
        }
    });
    return bitmap;
}

TBitmap& GrayScaleAdv(TBitmap& bitmap, const TProgressFn& progress) {
    ForEachRow(bitmap, progress, [](std::uint8_t* row, int width) {
        for (std::uint8_t* end = row + 3 * static_cast<std::size_t>(width); row != end; row += 3) {
            const auto luma = static_cast<std::uint8_t>(WeightedLuma(row));
            row[0] = luma;
            row[1] = luma;
            row[2] = luma;
        }
    });
    return bitmap;
}

TBitmap& Negative(TBitmap& bitmap, const TProgressFn& progress) {
    ForEachRow(bitmap, progress, [](std::uint8_t* row, int width) {
        const std::size_t count = 3 * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < count; ++i) {
            row[i] = static_cast<std::uint8_t>(~row[i]);
        }
    });
    return bitmap;
}

TBitmap& Posterize(TBitmap& bitmap, std::int32_t step, const TProgressFn& progress) {
    bitmap.SetPixelFormat(pf24bit);
    if (step == 0) {
        if (bitmap.Empty()) {
            return bitmap; // nothing is divided
        }
        if (bitmap.ScanLine(0)[0] == 0) {
            throw EInvalidOp("Invalid floating point operation");
        }
        throw EZeroDivide("Floating point division by zero");
    }
    return ApplyByteTable(bitmap, PosterizeTable(step), progress);
}

TBitmap& Solarize(TBitmap& bitmap, std::int32_t threshold, const TProgressFn& progress) {
    TByteTable table{};
    for (int v = 0; v < 256; ++v) {
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v < threshold ? 255 - v : v);
    }
    return ApplyByteTable(bitmap, table, progress);
}

TBitmap& Threshold(TBitmap& bitmap, std::int32_t level, TColorBytes light, TColorBytes dark,
                   const TProgressFn& progress) {
    // Which luminances (0..255) count as light.
    std::array<bool, 256> isLight{};
    for (int y = 0; y < 256; ++y) {
        isLight[static_cast<std::size_t>(y)] = y > level;
    }
    ForEachRow(bitmap, progress, [&](std::uint8_t* row, int width) {
        for (std::uint8_t* end = row + 3 * static_cast<std::size_t>(width); row != end; row += 3) {
            const TColorBytes& color = isLight[WeightedLuma(row)] ? light : dark;
            row[0] = color.Blue;
            row[1] = color.Green;
            row[2] = color.Red;
        }
    });
    return bitmap;
}

TBitmap& Relief(TBitmap& bitmap, std::int32_t offset, const TProgressFn& progress) {
    const TFastLum& lum = TFastLum::Instance();
    const auto lumAt = [&lum](const std::uint8_t* pixel) {
        return lum(pixel[2], pixel[1], pixel[0]);
    };
    // Beyond +-510 the clamp decides alone; narrowing keeps offset + difference in range.
    const int k = static_cast<int>(std::clamp<std::int32_t>(offset, -1024, 1024));
    const auto grey = [k](std::uint8_t* pixel, int difference) {
        const std::uint8_t v = Clamp255(k + difference);
        pixel[0] = v;
        pixel[1] = v;
        pixel[2] = v;
    };
    ForEachRow(bitmap, progress, [&](std::uint8_t* row, int width) {
        // Luminances of the three pixels ahead of the one being written, as the row was.
        int ahead[3] = {0, 0, 0};
        const int last = lumAt(row + 3 * static_cast<std::size_t>(width - 1));
        for (int x = 0; x < std::min(3, width); ++x) {
            ahead[x] = lumAt(row + 3 * x);
        }
        int x = 0;
        for (; x + 3 < width; ++x) {
            std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(x);
            const int right = lumAt(pixel + 9);
            const int here = ahead[x % 3];
            ahead[x % 3] = right;
            grey(pixel, right - here);
        }
        for (; x < width; ++x) {
            grey(row + 3 * static_cast<std::size_t>(x), last - ahead[x % 3]);
        }
    });
    return bitmap;
}

namespace {

// One emboss step of row `row` against the row below it; returns whether a byte changed.
bool EmbossRow(std::uint8_t* row, const std::uint8_t* below, int width) noexcept {
    const std::size_t bytes = 3 * static_cast<std::size_t>(width);
    const std::size_t inner = width > 3 ? bytes - 9 : 0;
    unsigned changed = 0;
    for (std::size_t i = 0; i < inner; ++i) {
        const auto value = static_cast<std::uint8_t>((255u - below[i + 9] + row[i]) >> 1);
        changed |= static_cast<unsigned>(value ^ row[i]);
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
    const int band = progress ? std::max(1, (1 << 20) / (3 * width)) : height;
    for (std::int64_t pass = 0; pass < passes; ++pass) {
        bool changed = false;
        for (int top = 0; top < height - 1; top += band) {
            const int bottom = std::min(height - 1, top + band);
            for (int y = top; y < bottom; ++y) {
                changed = EmbossRow(bitmap.ScanLine(y), bitmap.ScanLine(y + 1), width) || changed;
            }
            ReportProgress(
                progress, (static_cast<double>(pass) + static_cast<double>(bottom) / (height - 1)) /
                              static_cast<double>(passes));
        }
        if (!changed) {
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

} // namespace

TBitmap& PaletteMap(TBitmap& bitmap, const TProgressFn& progress) {
    const TPaletteCells& cells = TPaletteCells::Instance();
    ForEachRow(bitmap, progress, [&cells](std::uint8_t* row, int width) {
        for (std::uint8_t* end = row + 3 * static_cast<std::size_t>(width); row != end; row += 3) {
            const TPaletteColor& color = kEffectPalette[cells.Nearest(row[2], row[1], row[0])];
            row[0] = color.Blue;
            row[1] = color.Green;
            row[2] = color.Red;
        }
    });
    return bitmap;
}

TBitmap& Gold(TBitmap& bitmap, const TProgressFn& progress,
              const std::function<void(const TBitmap&)>& stepDone) {
    const auto done = [&] {
        if (stepDone) {
            stepDone(bitmap);
        }
    };
    Solarize(bitmap, 128, ProgressPart(progress, 0.0, 1.0 / 3));
    done();
    Flaxen(bitmap, ProgressPart(progress, 1.0 / 3, 2.0 / 3));
    done();
    Sepia(bitmap, 30, ProgressPart(progress, 2.0 / 3, 1.0));
    done();
    return bitmap;
}

} // namespace qv
