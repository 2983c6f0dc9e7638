/*
 * Turns a picture and its list of annotations into finished pixels. Flatten first burns the
 * redactions into a 24-bit copy, then draws the remaining objects in list order, and last cuts out
 * the crop box if asked to. Strokes and shapes are not written directly: each is marked in a
 * coverage mask sized to its bounds, and Blend then puts the colour through that mask. Redactions
 * skip the mask and write their box pixel by pixel. The pixel loops step three bytes at a time in
 * blue, green, red order, so a picture passed in must already be 24-bit.
 */
#include "core/editor/Flatten.h"

#include "core/editor/CoverageMask.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

TBitmap As24Bit(const TBitmap& picture) {
    TBitmap copy = picture;
    copy.SetPixelFormat(pf24bit);
    return copy;
}

// With amount between 0 and 1 the result stays between the two values, so the cast back to a byte
// loses nothing: 200 under 100 at 0.25 gives 175.
std::uint8_t Mix(int under, int over, double amount) noexcept {
    return static_cast<std::uint8_t>(std::lround(under + (over - under) * amount));
}

/// Puts the object's colour through the mask: alpha blending, or for the highlighter a multiply,
/// which tints light background but leaves dark text as dark as it was.
void Blend(TBitmap& picture, const TCoverageMask& mask, const TEditorObject& object) {
    const TColorBytes c = SplitColor(object.Color);
    const double opacity = object.Opacity / 100.0;
    const bool multiply = object.Kind == TEditorKind::Highlighter;
    // The rows and columns of this area index the picture with no further check, which is why the
    // masks are built with the picture's width and height.
    const TEditorRect area = mask.Area();
    for (int y = area.Top; y < area.Bottom; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = area.Left; x < area.Right; ++x) {
            const double amount = mask.At(x, y) * opacity;
            if (amount <= 0.0) {
                continue;
            }
            std::uint8_t* px = row + 3 * static_cast<std::size_t>(x);
            const int over[3] = {c.Blue, c.Green, c.Red};
            for (int i = 0; i < 3; ++i) {
                // A multiply with 220 turns a channel of 255 into 220 but one of 20 only into 17.
                // The product is then still mixed in by amount, so opacity and soft edges work
                // alike in both modes.
                const int target = multiply ? px[i] * over[i] / 255 : over[i];
                px[i] = Mix(px[i], target, amount);
            }
        }
    }
}

void MarkArrow(TCoverageMask& mask, const TEditorObject& arrow) {
    const TEditorPoint a = arrow.Points.front();
    const TEditorPoint b = arrow.Points.back();
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double length = std::hypot(dx, dy);
    const TArrowHead head = ArrowHead(arrow);
    // Both ends fall on the same pixel: there is no direction to point a head in, and the
    // divisions below would be by zero.
    if (length < 1.0) {
        mask.MarkSegment(a, b, arrow.Width);
        return;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    // The shaft ends inside the head, so no gap shows where they meet.
    const double shaft = std::max(0.0, length - head.Length * 0.6);
    // An arrow from (0,0) to (100,0) of width 4 has a head 22 long, so the shaft stops at X 87
    // while the head begins at X 78. An arrow shorter than 0.6 of its head has a shaft of length
    // 0.
    mask.MarkSegment(a,
                     {a.X + static_cast<int>(std::lround(ux * shaft)),
                      a.Y + static_cast<int>(std::lround(uy * shaft))},
                     arrow.Width);
    const double bx = b.X - ux * head.Length;
    const double by = b.Y - uy * head.Length;
    // The tip and two base corners, which lie at right angles to the shaft on either side of (bx,
    // by). The added 0.5 moves from pixel corners to pixel centres.
    mask.MarkTriangle({b.X + 0.5, b.Y + 0.5},
                      {bx - uy * head.HalfWidth + 0.5, by + ux * head.HalfWidth + 0.5},
                      {bx + uy * head.HalfWidth + 0.5, by - ux * head.HalfWidth + 0.5});
}

// Digits 0-9 as 3 x 5 cells, a row per three bits, for the step markers' numbers.
// clang-format off
constexpr std::uint16_t DigitCells[10] = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b110'001'010'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'001'001'001,
    0b111'101'111'101'111, 0b111'101'111'001'111,
};
// clang-format on

void PaintStep(TBitmap& picture, const TEditorObject& step) {
    TCoverageMask disc(Bounds(step), picture.Width(), picture.Height());
    disc.MarkDisc(step.Points[0], StepRadius(step));
    Blend(picture, disc, step);
    const std::string digits = std::to_string(step.Number);
    const int radius = StepRadius(step);
    // Five cells fill roughly nine tenths of the radius. Radius 12 gives 10 / 5 = 2; radius 16
    // gives 14 / 5 = 2, plus 1 for the larger discs, so 3.
    const int cell = std::max(1, (radius * 9 / 10) / 5 + (radius >= 16 ? 1 : 0));
    const int digitWidth = 3 * cell;
    const int gap = cell;
    const int total = static_cast<int>(digits.size()) * (digitWidth + gap) - gap;
    const TColorBytes c = SplitColor(step.Color);
    // A weighted brightness, scaled by 1000 to stay in integers, picks black digits on light discs
    // and white on others. The default colour (220, 30, 30) comes to 86810, below 160000, so its
    // digits are white.
    const bool light = c.Red * 299 + c.Green * 587 + c.Blue * 114 > 160 * 1000;
    // Copying the step keeps its opacity, so the digits fade together with the disc.
    TEditorObject ink = step;
    ink.Color = light ? RGBColor(0, 0, 0) : RGBColor(255, 255, 255);
    TCoverageMask glyphs(Bounds(step), picture.Width(), picture.Height());
    int left = step.Points[0].X - total / 2;
    const int top = step.Points[0].Y - 5 * cell / 2;
    for (const char digit : digits) {
        const std::uint16_t cells = DigitCells[digit - '0'];
        for (int r = 0; r < 5; ++r) {
            for (int col = 0; col < 3; ++col) {
                // Bit 14 is the top-left cell and bit 0 the bottom-right one; each row down moves
                // three bits lower.
                if ((cells >> (14 - 3 * r - col) & 1u) != 0) {
                    glyphs.MarkBox({left + col * cell, top + r * cell, left + (col + 1) * cell,
                                    top + (r + 1) * cell});
                }
            }
        }
        left += digitWidth + gap;
    }
    Blend(picture, glyphs, ink);
}

// One box blur pass along rows or columns inside `box`, reading a copy so each output sees the
// original neighbours.
void BoxBlur(TBitmap& picture, const TEditorRect& box, int radius, bool alongRows) {
    const TBitmap source = picture;
    for (int y = box.Top; y < box.Bottom; ++y) {
        for (int x = box.Left; x < box.Right; ++x) {
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Clamping to the box repeats its edge pixels, so nothing outside the box bleeds
                // in and count is 2 * radius + 1 at every pixel.
                const int sx = alongRows ? std::clamp(x + k, box.Left, box.Right - 1) : x;
                const int sy = alongRows ? y : std::clamp(y + k, box.Top, box.Bottom - 1);
                const std::uint8_t* px = source.ScanLine(sy) + 3 * static_cast<std::size_t>(sx);
                for (int i = 0; i < 3; ++i) {
                    sum[i] += px[i];
                }
                ++count;
            }
            std::uint8_t* out = picture.ScanLine(y) + 3 * static_cast<std::size_t>(x);
            for (int i = 0; i < 3; ++i) {
                // Adding half the count rounds to nearest: a sum of 11 over 7 samples gives 14 / 7
                // = 2, not 1.
                out[i] = static_cast<std::uint8_t>((sum[i] + count / 2) / count);
            }
        }
    }
}

// A rectangle wholly outside collapses to an empty one: Left -20 and Right -5 both become 0.
// Callers test Empty() for this.
TEditorRect Clip(TEditorRect r, int width, int height) noexcept {
    return {std::clamp(r.Left, 0, width), std::clamp(r.Top, 0, height),
            std::clamp(r.Right, 0, width), std::clamp(r.Bottom, 0, height)};
}

// Each step can be undone, so different inputs never share a result. The arithmetic is unsigned
// because the products are meant to wrap.
std::uint32_t MixBits(std::uint32_t x) noexcept {
    // The finaliser of MurmurHash3: every input bit reaches every output bit.
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

} // namespace

TColor MosaicColor(std::uint32_t seed, int column, int row, TColor tint) noexcept {
    // The column is multiplied before the row is mixed in, so that swapped positions such as (1,0)
    // and (0,1) get different inputs.
    const std::uint32_t bits =
        MixBits(seed ^ MixBits(static_cast<std::uint32_t>(column) * 0x9E3779B1u ^
                               static_cast<std::uint32_t>(row)));
    // A grey level from the generator, tinted half-way towards the object's colour.
    const int grey = 60 + static_cast<int>(bits % 141u);
    const TColorBytes t = SplitColor(tint);
    // Grey runs from 60 to 200, so the average with a channel of 0 lies in 30 to 100 and with 255
    // in 157 to 227; it always fits a byte.
    auto channel = [grey](int c) { return static_cast<std::uint8_t>((grey + c) / 2); };
    return RGBColor(channel(t.Red), channel(t.Green), channel(t.Blue));
}

// Width 1 gives the minimum of 8, width 4 gives 16, and from width 16 on the side stays at 64.
int MosaicBlock(int width) noexcept {
    return std::clamp(width * 4, 8, 64);
}

void PaintRedaction(TBitmap& picture, const TEditorObject& redaction) {
    if (redaction.Points.empty()) {
        return;
    }
    const TEditorRect box = Clip(Bounds(redaction), picture.Width(), picture.Height());
    if (box.Empty()) {
        return;
    }
    if (redaction.Redaction == TRedactionStyle::Blur) {
        const int radius = std::max(3, redaction.Width * 2);
        for (int pass = 0; pass < 2; ++pass) {
            BoxBlur(picture, box, radius, true);
            BoxBlur(picture, box, radius, false);
        }
        return;
    }
    // The unclipped box keeps the pattern in place when part of the redaction is off the picture.
    // With full.Left = -10 and blocks of 16, the first visible block ends after X 5; counting from
    // the clipped edge would shift it.
    const TEditorRect full = Bounds(redaction);
    const int block = MosaicBlock(redaction.Width);
    for (int y = box.Top; y < box.Bottom; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = box.Left; x < box.Right; ++x) {
            // Blocks are counted from the redaction's own corner, so the pattern moves with it.
            const TColor color = redaction.Redaction == TRedactionStyle::Solid
                                     ? redaction.Color
                                     : MosaicColor(redaction.Seed, (x - full.Left) / block,
                                                   (y - full.Top) / block, redaction.Color);
            const TColorBytes c = SplitColor(color);
            std::uint8_t* px = row + 3 * static_cast<std::size_t>(x);
            px[0] = c.Blue;
            px[1] = c.Green;
            px[2] = c.Red;
        }
    }
}

void PaintObject(TBitmap& picture, const TEditorObject& object) {
    if (object.Points.empty()) {
        return;
    }
    if (object.Kind == TEditorKind::Step) {
        PaintStep(picture, object);
        return;
    }
    TCoverageMask mask(Bounds(object), picture.Width(), picture.Height());
    const TEditorRect box = RectFromCorners(object.Points.front(), object.Points.back());
    switch (object.Kind) {
    case TEditorKind::Arrow:
        MarkArrow(mask, object);
        break;
    case TEditorKind::Line:
        mask.MarkSegment(object.Points.front(), object.Points.back(), object.Width);
        break;
    case TEditorKind::Pen:
    case TEditorKind::Highlighter:
        mask.MarkStroke(object.Points, object.Width);
        break;
    case TEditorKind::Rectangle:
        if (object.Filled) {
            mask.MarkBox(box);
        } else {
            mask.MarkFrame(box, object.Width);
        }
        break;
    case TEditorKind::Ellipse:
        // A width of 0 is what asks for the filled ellipse here.
        mask.MarkEllipse(box, object.Filled ? 0 : object.Width);
        break;
    default:
        return;
    }
    Blend(picture, mask, object);
}

TBitmap BurnRedactions(const TBitmap& base, const std::vector<TEditorObject>& objects) {
    TBitmap picture = As24Bit(base);
    for (const TEditorObject& o : objects) {
        // List order matters where redactions overlap: a later blur reads what an earlier one
        // left. Burnt ones are already part of the base.
        if (o.Kind == TEditorKind::Redaction && !o.Burnt) {
            PaintRedaction(picture, o);
        }
    }
    return picture;
}

// The first crop that still has an area inside the picture wins; empty ones and those outside are
// passed over.
TEditorRect CropBox(const std::vector<TEditorObject>& objects, int width, int height) noexcept {
    for (const TEditorObject& o : objects) {
        if (o.Kind == TEditorKind::Crop && !o.Points.empty()) {
            const TEditorRect box = Clip(Bounds(o), width, height);
            if (!box.Empty()) {
                return box;
            }
        }
    }
    return {0, 0, width, height};
}

TBitmap CutOut(const TBitmap& picture, const TEditorRect& box) {
    TBitmap part(box.Width(), box.Height(), pf24bit);
    for (int y = 0; y < box.Height(); ++y) {
        std::copy_n(picture.ScanLine(box.Top + y) + 3 * static_cast<std::size_t>(box.Left),
                    3 * static_cast<std::size_t>(box.Width()), part.ScanLine(y));
    }
    return part;
}

TBitmap Flatten(const TBitmap& base, const std::vector<TEditorObject>& objects,
                const TTextPainter& text, bool crop) {
    TBitmap picture = BurnRedactions(base, objects);
    for (const TEditorObject& o : objects) {
        if (o.Kind == TEditorKind::Text) {
            if (text && !o.Points.empty()) {
                text(picture, o);
            }
        } else if (o.Kind != TEditorKind::Redaction && o.Kind != TEditorKind::Crop) {
            PaintObject(picture, o);
        }
    }
    if (!crop) {
        return picture;
    }
    const TEditorRect box = CropBox(objects, picture.Width(), picture.Height());
    // A crop covering everything needs no second copy.
    if (box == TEditorRect{0, 0, picture.Width(), picture.Height()}) {
        return picture;
    }
    return CutOut(picture, box);
}

} // namespace qv
