// Plain, slow references of the filter rules, written from the rules alone:
// image coordinates with y = 0 at the top, every window cell looked up one by
// one, 64-bit sums.
#pragma once

#include "core/image/TBitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv::test {

// Computes the expected pictures for convolution, extremes, Max Min and Min Max, median, mosaic
// and degrain. ImageOf turns a bitmap into whole-number pixels, and each reference reads that
// source and writes to a separate copy, so results never feed back into later windows. The rules
// that rank pixels call WithLuma first and then compare the fourth channel, which travels with the
// chosen pixel. Channels are ints rather than bytes so that the fourth can also hold -1, the mark
// for a value not to be compared.
struct TPix {
    int B = 0;
    int G = 0;
    int R = 0;
    int A = 0;
    friend bool operator==(const TPix&, const TPix&) = default;
};

/// A picture read straight through ScanLine, independent of the engine's pixel
/// array.
struct TImage {
    int W = 0;
    int H = 0;
    std::vector<TPix> P;
    // Pixels lie row by row from the top. There is no bounds check, so ask Inside first for a
    // position that may fall outside.
    [[nodiscard]] const TPix& At(int x, int y) const {
        return P[static_cast<std::size_t>(y * W + x)];
    }
    TPix& At(int x, int y) { return P[static_cast<std::size_t>(y * W + x)]; }
    [[nodiscard]] bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
};

inline TImage ImageOf(const TBitmap& bitmap) {
    TImage image{bitmap.Width(), bitmap.Height(), {}};
    // Three bytes are read per pixel, so the bitmap must have 24 or 32 bits; at 24 bits the fourth
    // channel becomes 0.
    const int bpp = BitsPerPixel(bitmap.PixelFormat()) / 8;
    for (int y = 0; y < image.H; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < image.W; ++x) {
            const std::uint8_t* p = row + x * bpp;
            image.P.push_back({p[0], p[1], p[2], bpp == 4 ? p[3] : 0});
        }
    }
    return image;
}

inline int RefLuma(const TPix& p) {
    // The weights add up to 100, so white gives exactly 255. The division drops the fraction: R
    // 10, G 20, B 30 gives 1810 / 100 = 18.
    return (p.R * 30 + p.G * 59 + p.B * 11) / 100;
}

/// The kernel rule. `kernels` in external order: kernel by kernel, rows from
/// the top.
inline TImage RefConvolve(const TImage& src, const std::vector<int>& kernels, int count, int kw,
                          int kh, int scale, int bias, int mergeOp) {
    TImage out = src;
    // Even sizes lean left and down: a 4 x 4 kernel covers columns x - 2 to x + 1 and rows y - 1
    // to y + 2.
    const int left = -(kw / 2);
    const int up = (kh - 1) / 2;
    for (int y = 0; y < src.H; ++y) {
        for (int x = 0; x < src.W; ++x) {
            std::array<std::vector<std::int64_t>, 3> sums;
            for (auto& s : sums) {
                s.assign(static_cast<std::size_t>(count), 0);
            }
            for (int k = 0; k < count; ++k) {
                for (int r = 0; r < kh; ++r) {
                    for (int c = 0; c < kw; ++c) {
                        const int sx = x + c + left;
                        const int sy = y + r - up;
                        // A cell outside the picture counts as the centre pixel, so the full
                        // kernel weight applies at the borders and a flat picture stays flat
                        // there.
                        const TPix& p = src.Inside(sx, sy) ? src.At(sx, sy) : src.At(x, y);
                        const std::int64_t v =
                            kernels[static_cast<std::size_t>((k * kh + r) * kw + c)];
                        sums[0][static_cast<std::size_t>(k)] += p.B * v;
                        sums[1][static_cast<std::size_t>(k)] += p.G * v;
                        sums[2][static_cast<std::size_t>(k)] += p.R * v;
                    }
                }
            }
            int result[3];
            for (int ch = 0; ch < 3; ++ch) {
                const auto& s = sums[static_cast<std::size_t>(ch)];
                // With a single kernel the merge is skipped and the sum keeps its sign, so count
                // must be at least 1.
                std::int64_t m = s[0];
                if (count > 1) {
                    switch (mergeOp) {
                    case 0:
                        m = 0;
                        for (auto v : s)
                            m += v;
                        break;
                    case 1:
                        m = 0;
                        // Absolute values keep sums of opposite sign from cancelling: 30 and -30
                        // give 60, where case 0 gives 0.
                        for (auto v : s)
                            m += std::llabs(v);
                        break;
                    case 2:
                        // Folds from the left, so kernel order matters: 10, 30, 5 gives 20, then
                        // 15.
                        for (std::size_t k = 1; k < s.size(); ++k)
                            m = std::llabs(m - s[k]);
                        break;
                    default: {
                        std::int64_t q = 0;
                        for (auto v : s)
                            q += v * v;
                        m = static_cast<std::int64_t>(
                            std::floor(std::sqrt(static_cast<long double>(q))));
                    }
                    }
                }
                // The bias is added after the division and the clamp comes last, so a negative
                // quotient can still end in range: -7 / 2 + 127 is 124. A scale of 0 is not
                // allowed.
                const std::int64_t value = m / scale + bias; // C++ division truncates toward zero
                result[ch] = static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
            }
            out.At(x, y) = {result[0], result[1], result[2], 0};
        }
    }
    return out;
}

/// Box geometry for side n: columns x + L .. x + Rt, rows y - U .. y + D.
struct TRefBox {
    // L is a signed offset, the other three are distances. Side 3 gives -1, 1, 1, 1 and side 4
    // gives -2, 1, 1, 2, so the box always spans n columns and n rows.
    int L, Rt, U, D;
    explicit TRefBox(int n)
        : L(-(n / 2))
        , Rt((n - 1) / 2)
        , U((n - 1) / 2)
        , D(n / 2) {}
};

/// Sets the luminance into every pixel's fourth byte, as the neighbourhood
/// filters do first.
inline TImage WithLuma(TImage image) {
    for (auto& p : image.P) {
        p.A = RefLuma(p);
    }
    return image;
}

/// Minimum (darker) or Maximum (brighter) as scanned from the pixel itself.
inline TImage RefExtreme(const TImage& source, int n, bool darker) {
    const TImage src = WithLuma(source);
    TImage out = src;
    const TRefBox b(n);
    for (int y = 0; y < src.H; ++y) {
        for (int x = 0; x < src.W; ++x) {
            // Starting from the centre with strict comparisons means that a tie keeps the centre,
            // and otherwise the first such pixel in scan order.
            TPix cand = src.At(x, y);
            for (int by = y - b.U; by <= y + b.D; ++by) {
                for (int bx = x + b.L; bx <= x + b.Rt; ++bx) {
                    if (!src.Inside(bx, by))
                        continue;
                    const TPix& p = src.At(bx, by);
                    if (darker ? p.A < cand.A : p.A > cand.A)
                        cand = p;
                }
            }
            out.At(x, y) = cand;
        }
    }
    return out;
}

/// Max Min (nearer) and Min Max; averaged pixels get fourth byte -1 (not
/// written, not compared).
inline TImage RefBoundary(const TImage& source, int n, int h, bool nearer) {
    const TImage src = WithLuma(source);
    TImage out = src;
    const TRefBox b(n);
    for (int y = 0; y < src.H; ++y) {
        for (int x = 0; x < src.W; ++x) {
            const TPix& c = src.At(x, y);
            TPix lo = c, hi = c;
            int sb = 0, sg = 0, sr = 0;
            for (int by = y - b.U; by <= y + b.D; ++by) {
                for (int bx = x + b.L; bx <= x + b.Rt; ++bx) {
                    const bool in = src.Inside(bx, by);
                    // Outside cells add the centre to the sums, which keeps n * n the right
                    // divisor, but they take no part in the search for extremes.
                    const TPix& p = in ? src.At(bx, by) : c;
                    sb += p.B;
                    sg += p.G;
                    sr += p.R;
                    if (!in)
                        continue;
                    if (p.A < lo.A)
                        lo = p;
                    if (p.A > hi.A)
                        hi = p;
                }
            }
            // The spread must exceed h; a spread equal to h is averaged.
            if (hi.A - lo.A > h) {
                // With luminances 10, 40 and 200 for lo, centre and hi the distances are 30 and
                // 160, so nearer picks lo and the other mode hi. Equal distances pick hi in both
                // modes.
                const bool takeMin = nearer ? (c.A - lo.A < hi.A - c.A) : (c.A - lo.A > hi.A - c.A);
                out.At(x, y) = takeMin ? lo : hi;
            } else {
                out.At(x, y) = {sb / (n * n), sg / (n * n), sr / (n * n), -1};
            }
        }
    }
    return out;
}

/// Median by the list rule: insert in front of the first entry of strictly
/// lower luminance.
inline TImage RefMedian(const TImage& source, int n) {
    const TImage src = WithLuma(source);
    TImage out = src;
    const TRefBox b(n);
    for (int y = 0; y < src.H; ++y) {
        for (int x = 0; x < src.W; ++x) {
            std::vector<TPix> list;
            for (int by = y - b.U; by <= y + b.D; ++by) {
                for (int bx = x + b.L; bx <= x + b.Rt; ++bx) {
                    const TPix& p = src.Inside(bx, by) ? src.At(bx, by) : src.At(x, y);
                    // The list runs from bright to dark, and a pixel goes behind those of equal
                    // luminance, so ties keep scan order.
                    auto it = std::find_if(list.begin(), list.end(),
                                           [&](const TPix& e) { return e.A < p.A; });
                    list.insert(it, p);
                }
            }
            // Outside cells were replaced by the centre, so the list has n * n entries. Side 3
            // takes index 4 of 9; side 2 takes index 2 of 4, the darker of the middle two.
            out.At(x, y) = list[static_cast<std::size_t>(n * n / 2)];
        }
    }
    return out;
}

/// Mosaic: anchors every n columns and every n rows up from the bottom; pixels
/// no block reaches copy the nearest block (stretched last column and top row).
/// Fourth byte -1: not compared.
inline TImage RefMosaic(const TImage& src, int n) {
    TImage out = src;
    std::vector<bool> done(src.P.size(), false);
    const TRefBox b(n);
    // Boxes around anchors n apart meet without overlapping: side 4 covers columns -2 to 1, then 2
    // to 5.
    for (int fromBottom = 0; fromBottom < src.H; fromBottom += n) {
        const int ay = src.H - 1 - fromBottom;
        for (int ax = 0; ax < src.W; ax += n) {
            int sb = 0, sg = 0, sr = 0;
            for (int by = ay - b.U; by <= ay + b.D; ++by) {
                for (int bx = ax + b.L; bx <= ax + b.Rt; ++bx) {
                    // The anchor itself is always inside, so it can stand in for cells beyond the
                    // border.
                    const TPix& p = src.Inside(bx, by) ? src.At(bx, by) : src.At(ax, ay);
                    sb += p.B;
                    sg += p.G;
                    sr += p.R;
                }
            }
            for (int by = ay - b.U; by <= ay + b.D; ++by) {
                for (int bx = ax + b.L; bx <= ax + b.Rt; ++bx) {
                    if (!src.Inside(bx, by))
                        continue;
                    out.At(bx, by) = {sb / (n * n), sg / (n * n), sr / (n * n), -1};
                    done[static_cast<std::size_t>(by * src.W + bx)] = true;
                }
            }
        }
    }
    // Uncovered: rows that hold block pixels stretch them to the right; rows
    // without any copy the row below.
    for (int y = src.H - 1; y >= 0; --y) {
        // The first anchor is in column 0, so column 0 is covered in each row that holds blocks
        // and x - 1 below never leaves the picture. The bottom row holds anchors too, so y + 1
        // exists. Going upward and rightward means the copied pixel is already final: at 8 x 8
        // with side 4, columns 6 and 7 copy column 5, and rows 1 and 0 copy row 2.
        const bool rowHasBlock = done[static_cast<std::size_t>(y * src.W)];
        for (int x = 0; x < src.W; ++x) {
            if (done[static_cast<std::size_t>(y * src.W + x)])
                continue;
            out.At(x, y) = rowHasBlock ? out.At(x - 1, y) : out.At(x, y + 1);
        }
    }
    return out;
}

/// Degrain: 0 bright, 1 dark, 2 both; placeholders and tie rules exactly as
/// stated.
inline TImage RefDegrain(const TImage& source, int n, int kind) {
    const TImage src = WithLuma(source);
    TImage out = src;
    const TRefBox b(n);
    for (int y = 0; y < src.H; ++y) {
        for (int x = 0; x < src.W; ++x) {
            const TPix& c = src.At(x, y);
            // The arms run up, down, left and right without the centre. For an even side they
            // differ in length: side 4 gives 1, 2, 2 and 1. All are listed from top to bottom or
            // left to right, which decides which of several equal pixels is kept.
            std::vector<std::vector<std::pair<int, int>>> arms(4);
            for (int i = b.U; i >= 1; --i)
                arms[0].push_back({x, y - i});
            for (int i = 1; i <= b.D; ++i)
                arms[1].push_back({x, y + i});
            for (int i = -b.L; i >= 1; --i)
                arms[2].push_back({x - i, y});
            for (int i = 1; i <= b.Rt; ++i)
                arms[3].push_back({x + i, y});
            TPix brightChoice{0, 0, 0, 0};
            TPix darkChoice{0, 0, 0, 255};
            bool everyArmBrighter = true;
            for (int a = 0; a < 4; ++a) {
                TPix mn = c, mx = c;
                for (auto [ax, ay] : arms[static_cast<std::size_t>(a)]) {
                    if (!src.Inside(ax, ay))
                        continue;
                    const TPix& p = src.At(ax, ay);
                    if (p.A < mn.A)
                        mn = p;
                    if (p.A > mx.A)
                        mx = p;
                }
                // This finds the brightest of the four arm minima. The last arm also wins ties, so
                // with minima 20, 50, 50, 50 the fourth arm's pixel is taken. Since luminance is
                // never below 0, that also guarantees the placeholder is replaced; the dark choice
                // works the same way with 255.
                if (a < 3 ? mn.A > brightChoice.A : mn.A >= brightChoice.A)
                    brightChoice = mn;
                if (a < 3 ? mx.A < darkChoice.A : mx.A <= darkChoice.A)
                    darkChoice = mx;
                // An arm with no cell inside the picture keeps the centre as its maximum and makes
                // this false, so kind 2 then falls back to the bright choice.
                everyArmBrighter = everyArmBrighter && mx.A > c.A;
            }
            // Kind 2 lifts a pixel that is darker than something in every arm: a centre of 10 with
            // arm maxima 40, 60, 50, 70 becomes the pixel of 40.
            out.At(x, y) = kind == 0   ? brightChoice
                           : kind == 1 ? darkChoice
                                       : (everyArmBrighter ? darkChoice : brightChoice);
        }
    }
    return out;
}

} // namespace qv::test
