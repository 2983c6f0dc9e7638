#include "core/filters/NeighbourhoodFilters.h"

#include "core/filters/FixedKernelFilters.h"
#include "core/filters/NeighbourhoodKeys.h"
#include "core/filters/RankPasses.h"

#include <algorithm>
#include <array>
#include <functional>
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

/// Writes to `out` the mean colour of `centre`'s box of `cells` cells, cells
/// outside the image (those not in `clip`) counting as `centre`; each channel
/// sum is divided truncating. The fourth byte of `out` is not written.
void BoxAverage(PRGBQuad src, int width, int height, const TClippedBox& clip, int cells,
                const TRGBQuad& centre, TRGBQuad* out) {
    const int inside = (clip.X1 - clip.X0 + 1) * (clip.Y1 - clip.Y0 + 1);
    int sums[3] = {(cells - inside) * centre.rgbBlue, (cells - inside) * centre.rgbGreen,
                   (cells - inside) * centre.rgbRed};
    for (int by = clip.Y0; by <= clip.Y1; ++by) {
        const TRGBQuad* row = At(src, width, height, 0, by);
        for (int bx = clip.X0; bx <= clip.X1; ++bx) {
            sums[0] += row[bx].rgbBlue;
            sums[1] += row[bx].rgbGreen;
            sums[2] += row[bx].rgbRed;
        }
    }
    out->rgbBlue = static_cast<std::uint8_t>(sums[0] / cells);
    out->rgbGreen = static_cast<std::uint8_t>(sums[1] / cells);
    out->rgbRed = static_cast<std::uint8_t>(sums[2] / cells);
}

/// Runs `row(y)` for every image row, telling the progress hook after each
/// band.
template <class RowFunction, class Report>
void ForEachRow(int height, RowFunction row, Report report) {
    for (int y0 = 0; y0 < height; y0 += BandRows) {
        const int y1 = std::min(height, y0 + BandRows);
        for (int y = y0; y < y1; ++y) {
            row(y);
        }
        report(y1, height);
    }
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

const TRGBQuad* BrightChoice(const std::array<TArm, 4>& arms) {
    const TRGBQuad* choice = arms[0].Min;
    for (int i = 1; i < 3; ++i) {
        if (arms[static_cast<std::size_t>(i)].Min->rgbReserved > choice->rgbReserved) {
            choice = arms[static_cast<std::size_t>(i)].Min;
        }
    }
    // Starting from the up arm is the same as starting from a placeholder of
    // luminance 0: an up arm of luminance 0 that nothing beats is still replaced
    // by the right arm's non-strict test.
    if (arms[3].Min->rgbReserved >= choice->rgbReserved) {
        choice = arms[3].Min;
    }
    return choice;
}

const TRGBQuad* DarkChoice(const std::array<TArm, 4>& arms) {
    const TRGBQuad* choice = arms[0].Max;
    for (int i = 1; i < 3; ++i) {
        if (arms[static_cast<std::size_t>(i)].Max->rgbReserved < choice->rgbReserved) {
            choice = arms[static_cast<std::size_t>(i)].Max;
        }
    }
    if (arms[3].Max->rgbReserved <= choice->rgbReserved) {
        choice = arms[3].Max;
    }
    return choice;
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
        , fCells(static_cast<std::size_t>(box.Side()) * static_cast<std::size_t>(box.Side()))
        , fKeys(fCells)
        , fList(fCells) {}

    const TRGBQuad* Of(PRGBQuad src, int width, int height, int x, int y) {
        const TRGBQuad* centre = At(src, width, height, x, y);
        std::size_t i = 0;
        for (int by = y - fBox.Up; by <= y + fBox.Down; ++by) {
            for (int bx = x + fBox.Left; bx <= x + fBox.Right; ++bx, ++i) {
                const bool inside = bx >= 0 && bx < width && by >= 0 && by < height;
                fList[i] = inside ? At(src, width, height, bx, by) : centre;
                // Sorting keys: luminance above, scan position below (earlier cells rank
                // higher on a tie), so the stable descending order of the rule is the plain
                // descending order of the keys.
                fKeys[i] = (static_cast<std::uint32_t>(fList[i]->rgbReserved) << 24) |
                           static_cast<std::uint32_t>((fCells - 1 - i));
            }
        }
        const std::size_t pick = fCells / 2;
        std::nth_element(fKeys.begin(), fKeys.begin() + static_cast<std::ptrdiff_t>(pick),
                         fKeys.end(), std::greater<>());
        return fList[fCells - 1 - (fKeys[pick] & 0xFFFFFFu)];
    }

private:
    TBox fBox;
    std::size_t fCells;
    std::vector<std::uint32_t> fKeys;
    std::vector<const TRGBQuad*> fList;
};

enum class TRank {
    Minimum,
    Maximum,
    Median
};

/// Minimum and Maximum over 3 x 3 and Median over 3 x 3 and 5 x 5 through the rank passes, the
/// plain rule at the borders; false (nothing done) for other boxes and for pictures too small to
/// have an inside.
template <class Report>
bool RankPass(PRGBQuad dst, PRGBQuad src, int width, int height, const TBox& box, TRank rank,
              Report report) {
    const int n = box.Side();
    const bool served = rank == TRank::Median ? (n == 3 || n == 5) : n == 3;
    if (!served || box.Left != -(n / 2) || box.Up != n / 2 || width < n || height < n) {
        return false;
    }
    const int half = n / 2;
    filters::TRankRows rows(src, width, height, half);
    TPlainMedian median(box);
    const auto one = [&](int x, int y) {
        const TRGBQuad* centre = At(src, width, height, x, y);
        const TClippedBox clip = Clip(box, x, y, width, height);
        *At(dst, width, height, x, y) =
            rank == TRank::Median    ? *median.Of(src, width, height, x, y)
            : rank == TRank::Minimum ? *ExtremeOf(src, width, height, clip, centre, Darker)
                                     : *ExtremeOf(src, width, height, clip, centre, Brighter);
    };
    ForEachRow(
        height,
        [&](int y) {
            rows.Advance(y);
            if (y < half || y >= height - half) {
                for (int x = 0; x < width; ++x) {
                    one(x, y);
                }
                return;
            }
            for (int x = 0; x < half; ++x) {
                one(x, y);
                one(width - 1 - x, y);
            }
            if (rank != TRank::Median) {
                rows.Extreme3(dst, y, rank == TRank::Minimum);
            } else if (n == 3) {
                rows.Median3(dst, y);
            } else {
                rows.Median5(dst, y);
            }
        },
        report);
    return true;
}

/// Minimum or Maximum (`rank`) of every pixel's box by luminance: the rank pass
/// where it serves, otherwise the keyed box inside and the plain rule at the
/// borders.
template <class Report>
void ExtremePass(PRGBQuad dst, PRGBQuad src, int width, int height, const TBox& box, TRank rank,
                 Report report) {
    if (RankPass(dst, src, width, height, box, rank, report)) {
        return;
    }
    SetLuminanceAlpha(src, width, height);
    const bool minimum = rank == TRank::Minimum;
    filters::TKeyedBox keyed(src, width, height, box.Left, box.Right, box.Up, box.Down);
    ForEachRow(
        height,
        [&](int y) {
            SplitRow(
                y, width, height, box, Keyed(box),
                [&](int x) {
                    const TRGBQuad* centre = At(src, width, height, x, y);
                    const TClippedBox clip = Clip(box, x, y, width, height);
                    *At(dst, width, height, x, y) =
                        minimum ? *ExtremeOf(src, width, height, clip, centre, Darker)
                                : *ExtremeOf(src, width, height, clip, centre, Brighter);
                },
                [&](int x0, int x1) { keyed.Extreme(dst, y, x0, x1, minimum); });
        },
        report);
}

/// Every pixel becomes `choose(arms, own luminance)`, the pixel it picks from
/// the extremes of its cross's four arms.
template <class Choose, class Report>
void DegrainPass(PRGBQuad dst, PRGBQuad src, int width, int height, const TBox& box, Choose choose,
                 Report report) {
    SetLuminanceAlpha(src, width, height);
    ForEachRow(
        height,
        [&](int y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t own = At(src, width, height, x, y)->rgbReserved;
                *At(dst, width, height, x, y) = *choose(ArmsOf(src, width, height, box, x, y), own);
            }
        },
        report);
}

} // namespace

void SetLuminanceAlpha(PRGBQuad pixels, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i].rgbReserved = LumaOf(pixels[i].rgbRed, pixels[i].rgbGreen, pixels[i].rgbBlue);
    }
}

void TMinimumFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    ExtremePass(dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL}, TRank::Minimum,
                RowReport());
}

void TMaximumFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    ExtremePass(dst, src, width, height, TBox{fKWL, fKWH, fKHH, -fKHL}, TRank::Maximum,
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
    SetLuminanceAlpha(src, width, height);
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
                BoxAverage(src, width, height, clip, cells, *centre, out);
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
    SetLuminanceAlpha(src, width, height);
    TPlainMedian median(box);
    filters::TKeyedBox keyed(src, width, height, box.Left, box.Right, box.Up, box.Down);
    ForEachRow(
        height,
        [&](int y) {
            SplitRow(
                y, width, height, box, Keyed(box),
                [&](int x) {
                    *At(dst, width, height, x, y) = *median.Of(src, width, height, x, y);
                },
                [&](int x0, int x1) { keyed.Median(dst, y, x0, x1); });
        },
        RowReport());
}

void TMosaicFilter::ProcessPixels(PRGBQuad dst, PRGBQuad src, int width, int height) {
    const TBox box{fKWL, fKWH, fKHH, -fKHL};
    const int n = box.Side();
    const int cells = n * n;
    SetScaleFactor(cells);
    // Anchors sit on every n-th column and every n-th row counted up from the
    // bottom.
    for (int fromBottom = 0; fromBottom < height; fromBottom += n) {
        const int ay = height - 1 - fromBottom;
        for (int ax = 0; ax < width; ax += n) {
            const TRGBQuad* anchor = At(src, width, height, ax, ay);
            const TClippedBox clip = Clip(box, ax, ay, width, height);
            TRGBQuad* out = At(dst, width, height, ax, ay);
            BoxAverage(src, width, height, clip, cells, *anchor, out);
            const TRGBQuad value = *out;
            for (int by = clip.Y0; by <= clip.Y1; ++by) {
                TRGBQuad* row = At(dst, width, height, 0, by);
                std::fill(row + clip.X0, row + clip.X1 + 1, value);
            }
        }
        ReportProgress(std::min(height, fromBottom + n), height);
    }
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
