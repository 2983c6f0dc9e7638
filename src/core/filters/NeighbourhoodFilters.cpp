#include "core/filters/NeighbourhoodFilters.h"

#include "core/base/RowBands.h"
#include "core/filters/FixedKernelFilters.h"
#include "core/filters/NeighbourhoodKeys.h"
#include "core/filters/RankPasses.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv {

namespace {

constexpr int BandRows = 64;

/// Pixel (x, y) in image coordinates (y = 0 at the top) of a bottom-up array.
inline TRGBQuad* At(PRGBQuad pixels, int width, int height, int x, int y) {
    return pixels + static_cast<std::ptrdiff_t>(height - 1 - y) * width + x;
}

/// The box around a pixel: columns x + Left .. x + Right, image rows y - Up ..
/// y + Down.
struct TBox {
    int Left;
    int Right;
    int Up;
    int Down;
    [[nodiscard]] int Side() const noexcept { return Right - Left + 1; }
};

/// The part of pixel (x, y)'s box that lies inside the image.
struct TClippedBox {
    int X0;
    int X1;
    int Y0;
    int Y1;
};

inline TClippedBox Clip(const TBox& box, int x, int y, int width, int height) {
    return {std::max(0, x + box.Left), std::min(width - 1, x + box.Right), std::max(0, y - box.Up),
            std::min(height - 1, y + box.Down)};
}

/// Runs `band(y0, y1)` for bands of `bandRows` image rows on the band threads, telling the
/// progress hook after the bands. Bands only read the source and write their own rows of the
/// destination, each with scratch state of its own, so the result is that of one thread.
template <class Band, class Report>
void ForEachBand(int height, int bandRows, Band band, Report report) {
    ForEachRowBand(height, bandRows, band, [&](int done) { report(done, height); });
}

/// Runs `row(y)` for every image row in bands; `row` keeps no state.
template <class RowFunction, class Report>
void ForEachRow(int height, RowFunction row, Report report) {
    ForEachBand(
        height, BandRows,
        [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                row(y);
            }
        },
        report);
}

/// Every pixel's luminance in its fourth byte, on the band threads.
void StoreLuminanceAlpha(PRGBQuad pixels, int width, int height) {
    ForEachRowBand(height, BandRows, [&](int y0, int y1) {
        filters::StoreLuminance(pixels + static_cast<std::ptrdiff_t>(y0) * width,
                                static_cast<std::size_t>(y1 - y0) *
                                    static_cast<std::size_t>(width));
    });
}

/// The extreme of a box: `Better(a, b)` says whether luminance a replaces the
/// candidate b.
template <class Better>
const TRGBQuad* ExtremeOf(PRGBQuad src, int width, int height, const TClippedBox& clip,
                          const TRGBQuad* centre, Better better) {
    const TRGBQuad* candidate = centre;
    for (int by = clip.Y0; by <= clip.Y1; ++by) {
        const TRGBQuad* row = At(src, width, height, 0, by);
        for (int bx = clip.X0; bx <= clip.X1; ++bx) {
            if (better(row[bx].rgbReserved, candidate->rgbReserved)) {
                candidate = &row[bx];
            }
        }
    }
    return candidate;
}

const auto Darker = [](std::uint8_t a, std::uint8_t b) { return a < b; };
const auto Brighter = [](std::uint8_t a, std::uint8_t b) { return a > b; };

/// The extremes of one arm of the cross: `cells` pixels from `first`, `step`
/// apart, inside.
struct TArm {
    const TRGBQuad* Min;
    const TRGBQuad* Max;
};

TArm ArmOf(const TRGBQuad* centre, const TRGBQuad* first, std::ptrdiff_t step, int cells) {
    TArm arm{centre, centre};
    for (int i = 0; i < cells; ++i, first += step) {
        if (first->rgbReserved < arm.Min->rgbReserved) {
            arm.Min = first;
        }
        if (first->rgbReserved > arm.Max->rgbReserved) {
            arm.Max = first;
        }
    }
    return arm;
}

/// The four arms in their order: up (farthest first), down, left (farthest
/// first), right. Cells outside the image are left out, which for a
/// farthest-first arm means starting further in.
std::array<TArm, 4> ArmsOf(PRGBQuad src, int width, int height, const TBox& box, int x, int y) {
    const TRGBQuad* centre = At(src, width, height, x, y);
    const int up = std::min(box.Up, y);
    const int down = std::min(box.Down, height - 1 - y);
    const int left = std::min(-box.Left, x);
    const int right = std::min(box.Right, width - 1 - x);
    // Rows go downwards in the image, which is backwards in the bottom-up array.
    const std::ptrdiff_t rowStep = -static_cast<std::ptrdiff_t>(width);
    return {ArmOf(centre, centre - up * rowStep, rowStep, up),
            ArmOf(centre, centre + rowStep, rowStep, down), ArmOf(centre, centre - left, 1, left),
            ArmOf(centre, centre + 1, 1, right)};
}

/// The arm extreme a degrain filter outputs: of the arms' extremes `member` (Min or Max), the one
/// `better` (Brighter or Darker) than the others. The up, down and left arms replace the choice
/// only when strictly better; the right arm also when equal, which is what starting from a
/// placeholder of the worst luminance gives: an up arm that nothing beats is still replaced.
template <class Better>
const TRGBQuad* ArmChoice(const std::array<TArm, 4>& arms, const TRGBQuad* TArm::*member,
                          Better better) {
    const TRGBQuad* choice = arms[0].*member;
    for (std::size_t i = 1; i < 3; ++i) {
        if (better((arms[i].*member)->rgbReserved, choice->rgbReserved)) {
            choice = arms[i].*member;
        }
    }
    if (!better(choice->rgbReserved, (arms[3].*member)->rgbReserved)) {
        choice = arms[3].*member;
    }
    return choice;
}

const TRGBQuad* BrightChoice(const std::array<TArm, 4>& arms) {
    return ArmChoice(arms, &TArm::Min, Brighter);
}

const TRGBQuad* DarkChoice(const std::array<TArm, 4>& arms) {
    return ArmChoice(arms, &TArm::Max, Darker);
}

/// Sums of blue, green and red over the n x n box that `clip` cuts, the cells outside the image
/// counting as `own`, each divided by the cells into `out`; its fourth byte is not written.
void AverageInto(TRGBQuad* out, PRGBQuad src, int width, int height, const TClippedBox& clip,
                 int cells, const TRGBQuad& own) {
    const int inside = (clip.X1 - clip.X0 + 1) * (clip.Y1 - clip.Y0 + 1);
    int sums[3] = {(cells - inside) * own.rgbBlue, (cells - inside) * own.rgbGreen,
                   (cells - inside) * own.rgbRed};
    for (int by = clip.Y0; by <= clip.Y1; ++by) {
        const TRGBQuad* row = At(src, width, height, 0, by);
        for (int bx = clip.X0; bx <= clip.X1; ++bx) {
            sums[0] += row[bx].rgbBlue;
            sums[1] += row[bx].rgbGreen;
            sums[2] += row[bx].rgbRed;
        }
    }
    // Averages of bytes: no clamping needed.
    out->rgbBlue = static_cast<std::uint8_t>(sums[0] / cells);
    out->rgbGreen = static_cast<std::uint8_t>(sums[1] / cells);
    out->rgbRed = static_cast<std::uint8_t>(sums[2] / cells);
}

/// A degrain filter: every pixel becomes `choose(arms, own luminance)`.
template <class Choose, class Report>
void DegrainPass(PRGBQuad dst, PRGBQuad src, int width, int height, const TBox& box, Choose choose,
                 Report report) {
    StoreLuminanceAlpha(src, width, height);
    ForEachRow(
        height,
        [&](int y) {
            for (int x = 0; x < width; ++x) {
                *At(dst, width, height, x, y) = *choose(ArmsOf(src, width, height, box, x, y),
                                                        At(src, width, height, x, y)->rgbReserved);
            }
        },
        report);
}

/// Runs `one(x)` for the pixels of row y whose box leaves the image and `fast(x0, x1)` for the
/// run whose box lies inside (when `keyed`).
template <class One, class Fast>
void SplitRow(int y, int width, int height, const TBox& box, bool keyed, One one, Fast fast) {
    const int xa = std::min(-box.Left, width);
    const int xb = width - box.Right;
    if (!keyed || y - box.Up < 0 || y + box.Down >= height || xb <= xa) {
        for (int x = 0; x < width; ++x) {
            one(x);
        }
        return;
    }
    for (int x = 0; x < xa; ++x) {
        one(x);
    }
    fast(xa, xb);
    for (int x = xb; x < width; ++x) {
        one(x);
    }
}

bool Keyed(const TBox& box) {
    return box.Side() * box.Side() <= filters::TKeyedBox::MaxCells;
}

/// The median rule cell by cell: the box in scan order, cells outside the image replaced by the
/// pixel itself, entry cells div 2 of the stable descending order.
class TPlainMedian {
public:
    explicit TPlainMedian(const TBox& box)
        : fBox(box)
        , fKeys(static_cast<std::size_t>(box.Side()) * static_cast<std::size_t>(box.Side()))
        , fList(fKeys.size()) {}

    const TRGBQuad* Of(PRGBQuad src, int width, int height, int x, int y) {
        const TRGBQuad* centre = At(src, width, height, x, y);
        std::uint32_t i = 0;
        for (int by = y - fBox.Up; by <= y + fBox.Down; ++by) {
            for (int bx = x + fBox.Left; bx <= x + fBox.Right; ++bx, ++i) {
                const bool inside = bx >= 0 && bx < width && by >= 0 && by < height;
                fList[i] = inside ? At(src, width, height, bx, by) : centre;
                // Sorting keys: inverted luminance above, scan position below, so the stable
                // descending order of the rule is the ascending order of the keys.
                fKeys[i] = (static_cast<std::uint32_t>(255 - fList[i]->rgbReserved) << 24) | i;
            }
        }
        return fList[filters::MiddleKey(fKeys) & 0xFFFFFFu];
    }

private:
    TBox fBox;
    std::vector<std::uint32_t> fKeys;
    std::vector<const TRGBQuad*> fList;
};

enum class TRank {
    Minimum,
    Maximum,
    Median
};

/// Minimum and Maximum over 3 x 3 and Median over 3 x 3 and 5 x 5 through the rank passes; false
/// (nothing done) for other boxes and for pictures too small for the median to have an inside.
template <class Report>
bool RankPass(PRGBQuad dst, PRGBQuad src, int width, int height, const TBox& box, TRank rank,
              Report report) {
    const int n = box.Side();
    const bool median = rank == TRank::Median;
    const bool served = median ? (n == 3 || n == 5) : n == 3;
    if (!served || box.Left != -(n / 2) || box.Up != n / 2 ||
        (median && (width < n || height < n))) {
        return false;
    }
    const int half = n / 2;
    // Row y of the output, once the luminance of rows y - half .. y + half is stored or, for
    // rows `rows` has not reached yet, may be stored by it.
    const auto outputRow = [&](filters::TRankRows& rows, TPlainMedian& plain, int y) {
        rows.Advance(y);
        if (!median) {
            rows.Extreme3(dst, y, rank == TRank::Minimum);
            return;
        }
        const auto edge = [&](int x) {
            *At(dst, width, height, x, y) = *plain.Of(src, width, height, x, y);
        };
        if (y < half || y >= height - half) {
            for (int x = 0; x < width; ++x) {
                edge(x);
            }
            return;
        }
        if (n == 3) {
            rows.Median3(dst, y);
        } else {
            rows.Median5(dst, y);
        }
        // After the inside, whose writes have brought the row's ends into the cache.
        for (int x = 0; x < half; ++x) {
            edge(x);
            edge(width - 1 - x);
        }
    };
    if (BandThreads() == 1) {
        // One thread stores each row's luminance as the passes reach it, while it is in the
        // cache.
        ForEachBand(
            height, BandRows,
            [&](int y0, int y1) {
                filters::TRankRows rows(src, width, height, half, median);
                TPlainMedian plain(box);
                for (int y = y0; y < y1; ++y) {
                    outputRow(rows, plain, y);
                }
            },
            report);
        return true;
    }
    // On several threads a band stores the luminance of its own rows only and first outputs the
    // rows that read no other band's; the `half` rows at each end of a band, which read their
    // neighbours' rows, follow once every band has stored its rows. So no thread reads a row
    // another one writes, and no separate pass over the picture is needed.
    const auto inner = [half](int y0, int y1) {
        const int first = std::min(y1, y0 + half);
        return std::pair{first, std::max(first, y1 - half)};
    };
    ForEachBand(
        height, BandRows,
        [&](int y0, int y1) {
            const auto [first, last] = inner(y0, y1);
            if (first == last) {
                // Too short to have an inside: its rows' luminance is stored for the ends.
                filters::StoreLuminance(src + static_cast<std::ptrdiff_t>(height - y1) * width,
                                        static_cast<std::size_t>(y1 - y0) *
                                            static_cast<std::size_t>(width));
                return;
            }
            filters::TRankRows rows(src, width, height, half, median);
            TPlainMedian plain(box);
            for (int y = first; y < last; ++y) {
                outputRow(rows, plain, y);
            }
        },
        report);
    const int bands = (height + BandRows - 1) / BandRows;
    ForEachRowBand(bands, 1, [&](int firstBand, int lastBand) {
        for (int b = firstBand; b < lastBand; ++b) {
            const int y0 = b * BandRows;
            const int y1 = std::min(height, y0 + BandRows);
            const auto [first, last] = inner(y0, y1);
            filters::TRankRows rows(src, width, height, half, median);
            TPlainMedian plain(box);
            // The rows around the inside (all of a band too short to have one).
            for (int y = y0; y < first; ++y) {
                outputRow(rows, plain, y);
            }
            for (int y = last; y < y1; ++y) {
                outputRow(rows, plain, y);
            }
        }
    });
    return true;
}

} // namespace

void SetLuminanceAlpha(PRGBQuad pixels, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i].rgbReserved = LumaOf(pixels[i].rgbRed, pixels[i].rgbGreen, pixels[i].rgbBlue);
    }
}

namespace {

/// Minimum (`rank` Minimum, `better` Darker) or Maximum (Maximum, Brighter) over `box`.
template <class Better, class Report>
void ExtremePass(PRGBQuad dst, PRGBQuad src, int width, int height, const TBox& box, TRank rank,
                 Better better, Report report) {
    if (RankPass(dst, src, width, height, box, rank, report)) {
        return;
    }
    StoreLuminanceAlpha(src, width, height);
    const bool darker = rank == TRank::Minimum;
    const filters::TKeyedBox shared(src, width, height, box.Left, box.Right, box.Up, box.Down);
    ForEachBand(
        height, BandRows,
        [&](int y0, int y1) {
            filters::TKeyedBox keyed = shared;
            for (int y = y0; y < y1; ++y) {
                SplitRow(
                    y, width, height, box, Keyed(box),
                    [&](int x) {
                        const TRGBQuad* centre = At(src, width, height, x, y);
                        *At(dst, width, height, x, y) = *ExtremeOf(
                            src, width, height, Clip(box, x, y, width, height), centre, better);
                    },
                    [&](int x0, int x1) { keyed.Extreme(dst, y, x0, x1, darker); });
            }
        },
        report);
}

} // namespace

void TMinimumFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    ExtremePass(dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL}, TRank::Minimum, Darker,
                RowReport());
}

void TMaximumFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    ExtremePass(dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL}, TRank::Maximum, Brighter,
                RowReport());
}

TBoundaryBaseFilter::TBoundaryBaseFilter(TPersistent* AOwner)
    : TWithoutKernelBaseFilter(AOwner) {}

void TBoundaryBaseFilter::SetHysteresis(std::uint8_t Value) {
    if (fHysteresis != Value) {
        fHysteresis = Value;
        Changed();
    }
}

void TBoundaryBaseFilter::Assign(const TPersistent& source) {
    const TUpdateBracket bracket(*this);
    if (const auto* boundary = dynamic_cast<const TBoundaryBaseFilter*>(&source)) {
        SetHysteresis(boundary->Hysteresis());
    }
    TWithoutKernelBaseFilter::Assign(source);
}

void TBoundaryBaseFilter::ProcessBoundary(PRGBQuad dst, PRGBQuad src, int width, int height,
                                          bool nearer) {
    StoreLuminanceAlpha(src, width, height);
    const TBox box{fKWL, fKWH, fKHH, -fKHL};
    const int cells = box.Side() * box.Side();
    SetScaleFactor(cells);
    ForEachRow(
        height,
        [&](int y) {
            for (int x = 0; x < width; ++x) {
                const TRGBQuad* centre = At(src, width, height, x, y);
                const TClippedBox clip = Clip(box, x, y, width, height);
                const TRGBQuad* lo = ExtremeOf(src, width, height, clip, centre, Darker);
                const TRGBQuad* hi = ExtremeOf(src, width, height, clip, centre, Brighter);
                TRGBQuad* out = At(dst, width, height, x, y);
                const int c = centre->rgbReserved;
                const int l = lo->rgbReserved;
                const int h = hi->rgbReserved;
                if (h - l > fHysteresis) {
                    const bool takeMin = nearer ? (c - l < h - c) : (c - l > h - c);
                    *out = takeMin ? *lo : *hi;
                    continue;
                }
                AverageInto(out, src, width, height, clip, cells, *centre);
            }
        },
        RowReport());
}

void TMaxMinFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    ProcessBoundary(dst, src, width, height, true);
}

void TMinMaxFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    ProcessBoundary(dst, src, width, height, false);
}

void TMedianFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    const TBox box{fKWL, fKWH, fKHH, -fKHL};
    if (RankPass(dst, src, width, height, box, TRank::Median, RowReport())) {
        return;
    }
    StoreLuminanceAlpha(src, width, height);
    const filters::TKeyedBox shared(src, width, height, box.Left, box.Right, box.Up, box.Down);
    ForEachBand(
        height, BandRows,
        [&](int y0, int y1) {
            TPlainMedian plain(box);
            filters::TKeyedBox keyed = shared;
            for (int y = y0; y < y1; ++y) {
                SplitRow(
                    y, width, height, box, Keyed(box),
                    [&](int x) {
                        *At(dst, width, height, x, y) = *plain.Of(src, width, height, x, y);
                    },
                    [&](int x0, int x1) { keyed.Median(dst, y, x0, x1); });
            }
        },
        RowReport());
}

void TMosaicFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    const TBox box{fKWL, fKWH, fKHH, -fKHL};
    const int n = box.Side();
    const int cells = n * n;
    SetScaleFactor(cells);
    // Anchors sit on every n-th column and every n-th row counted up from the
    // bottom. The blocks of different anchor rows cover different image rows, so anchor rows go
    // to the band threads.
    const int anchorRows = (height + n - 1) / n;
    ForEachRowBand(
        anchorRows, std::max(1, BandRows / n),
        [&](int first, int last) {
            for (int anchorRow = first; anchorRow < last; ++anchorRow) {
                const int ay = height - 1 - anchorRow * n;
                for (int ax = 0; ax < width; ax += n) {
                    const TRGBQuad* anchor = At(src, width, height, ax, ay);
                    const TClippedBox clip = Clip(box, ax, ay, width, height);
                    TRGBQuad* out = At(dst, width, height, ax, ay);
                    AverageInto(out, src, width, height, clip, cells, *anchor);
                    const TRGBQuad value = *out;
                    for (int by = clip.Y0; by <= clip.Y1; ++by) {
                        TRGBQuad* row = At(dst, width, height, 0, by);
                        std::fill(row + clip.X0, row + clip.X1 + 1, value);
                    }
                }
            }
        },
        [&](int done) { ReportProgress(std::min(height, done * n), height); });
    // Stretch the last block column and the top block row over the pixels no
    // block reached.
    const int lastAnchorX = (width - 1) / n * n;
    const int coveredRight = std::min(width - 1, lastAnchorX + box.Right);
    const int topAnchorY = height - 1 - (height - 1) / n * n;
    const int coveredTop = std::max(0, topAnchorY - box.Up);
    for (int y = coveredTop; y < height; ++y) {
        TRGBQuad* row = At(dst, width, height, 0, y);
        std::fill(row + coveredRight + 1, row + width, row[coveredRight]);
    }
    for (int y = 0; y < coveredTop; ++y) {
        std::copy_n(At(dst, width, height, 0, coveredTop), width, At(dst, width, height, 0, y));
    }
}

void TDegrainBrightFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    DegrainPass(
        dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL},
        [](const std::array<TArm, 4>& arms, std::uint8_t) { return BrightChoice(arms); },
        RowReport());
}

void TDegrainDarkFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    DegrainPass(
        dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL},
        [](const std::array<TArm, 4>& arms, std::uint8_t) { return DarkChoice(arms); },
        RowReport());
}

void TDegrainFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    DegrainPass(
        dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL},
        [](const std::array<TArm, 4>& arms, std::uint8_t own) {
            const bool brighterEverywhere =
                std::all_of(arms.begin(), arms.end(),
                            [own](const TArm& arm) { return arm.Max->rgbReserved > own; });
            return brighterEverywhere ? DarkChoice(arms) : BrightChoice(arms);
        },
        RowReport());
}

} // namespace qv
