// The annotation editor's objects: what each one is, where it lies in image pixels, and how it
// looks. Geometry (bounds, hit testing, handles, moving and resizing) lives beside it.
#pragma once

#include "core/base/TColor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

/// A point in image pixels; (0,0) is the top-left pixel.
struct TEditorPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TEditorPoint&, const TEditorPoint&) = default;
};

/// A rectangle in image pixels: Left and Top inside, Right and Bottom just outside.
struct TEditorRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    [[nodiscard]] int Width() const noexcept { return Right - Left; }
    [[nodiscard]] int Height() const noexcept { return Bottom - Top; }
    [[nodiscard]] bool Empty() const noexcept { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TEditorRect&, const TEditorRect&) = default;
};

enum class TEditorKind : std::uint8_t {
    Arrow,
    Line,
    Rectangle,
    Ellipse,
    Pen,
    Highlighter,
    Text,
    Step,
    Crop,
    Redaction,
};

/// How a redaction covers its area. Solid and Mosaic take nothing from the pixels beneath; Blur
/// is a look only and hides nothing.
enum class TRedactionStyle : std::uint8_t {
    Solid,
    Mosaic,
    Blur,
};

/// How text stays readable on a busy background.
enum class TTextBacking : std::uint8_t {
    Outline, ///< a contrasting outline around each glyph
    Box,     ///< a filled box behind the text
};

/// One object. Points hold what the kind needs: two ends (arrow, line), two opposite corners
/// (rectangle, ellipse, text box, crop, redaction), the stroke (pen, highlighter) or the centre
/// (step marker). Fields a kind does not use are ignored.
struct TEditorObject {
    TEditorKind Kind = TEditorKind::Rectangle;
    std::vector<TEditorPoint> Points;
    TColor Color = RGBColor(220, 30, 30);
    int Width = 4;       ///< stroke width in pixels (1..200); a step marker's radius is 3 x it
    int Opacity = 100;   ///< percent, 1..100
    bool Filled = false; ///< rectangle and ellipse: filled instead of outlined
    std::string Text;    ///< UTF-8
    int FontSize = 24;   ///< pixels
    TTextBacking Backing = TTextBacking::Outline;
    int Number = 0; ///< step markers
    TRedactionStyle Redaction = TRedactionStyle::Solid;
    std::uint32_t Seed = 0; ///< mosaic colours
    /// A redaction already burnt into the picture it lies on (reopened from an editable file):
    /// not painted again until it is changed.
    bool Burnt = false;
    friend bool operator==(const TEditorObject&, const TEditorObject&) = default;
};

/// Limits every object keeps; reading a file checks them.
inline constexpr int MaxEditorWidth = 200;
inline constexpr int MaxEditorFontSize = 400;
inline constexpr int MaxEditorCoordinate = 1 << 20;
inline constexpr std::size_t MaxEditorPoints = 100000;
inline constexpr std::size_t MaxEditorTextBytes = 10000;

/// A rectangle from two opposite corners in any order, Right and Bottom made exclusive.
TEditorRect RectFromCorners(TEditorPoint a, TEditorPoint b) noexcept;

/// The radius of a step marker's disc.
int StepRadius(const TEditorObject& object) noexcept;

/// An arrow head's length along the shaft and its half width across it, in pixels.
struct TArrowHead {
    double Length;
    double HalfWidth;
};
TArrowHead ArrowHead(const TEditorObject& arrow) noexcept;

/// The pixels an object may touch, strokes and arrow heads included.
TEditorRect Bounds(const TEditorObject& object) noexcept;

/// True when `at` lies on the object within `tolerance` pixels: on a stroke or outline, inside a
/// filled shape, a text box, a step marker, a redaction; near the outline only for a crop.
bool HitTest(const TEditorObject& object, TEditorPoint at, int tolerance) noexcept;

/// The handles of an object in order: an arrow or line has its two ends; a step marker none;
/// every other kind eight around its box, clockwise from the top-left corner (top-left, top,
/// top-right, right, bottom-right, bottom, bottom-left, left).
std::vector<TEditorPoint> Handles(const TEditorObject& object);

/// The index of the handle within `tolerance` of `at`, or -1.
int HandleAt(const TEditorObject& object, TEditorPoint at, int tolerance);

/// Moves the whole object.
void MoveBy(TEditorObject& object, int dx, int dy) noexcept;

/// Drags handle `handle` (as Handles numbers them) to `to`. A box may be dragged through its
/// opposite side (it flips); strokes are scaled into the new box.
void DragHandle(TEditorObject& object, int handle, TEditorPoint to);

/// Clamps every field to its range (width, opacity, font size, coordinates, sizes).
void KeepInRange(TEditorObject& object) noexcept;

} // namespace qv
