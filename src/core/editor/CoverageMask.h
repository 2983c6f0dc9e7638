// How much of each pixel a shape covers, 0 to 1, over the part of the picture an object may
// touch. Shapes mark the mask by taking the larger coverage, so overlapping pieces of one stroke
// are blended once and a translucent stroke shows no darker joints.
#pragma once

#include "core/editor/EditorObject.h"

#include <vector>

namespace qv {

struct TPointF {
    double X;
    double Y;
};

class TCoverageMask {
public:
    /// A mask over `area` clipped to a picture of `width` x `height`.
    TCoverageMask(TEditorRect area, int width, int height);

    [[nodiscard]] const TEditorRect& Area() const noexcept { return fArea; }
    /// The coverage of pixel (x, y) inside Area().
    [[nodiscard]] float At(int x, int y) const noexcept { return fCover[Index(x, y)]; }

    /// A round-capped stroke of `width` from the centre of pixel a to that of pixel b,
    /// antialiased at its edge.
    void MarkSegment(TEditorPoint a, TEditorPoint b, int width);
    void MarkStroke(const std::vector<TEditorPoint>& points, int width);
    /// Every pixel of the box, fully.
    void MarkBox(const TEditorRect& box);
    /// A frame `width` pixels thick centred on the box's edge, square and crisp.
    void MarkFrame(const TEditorRect& box, int width);
    /// The ellipse inscribed in the box: filled when `width` is 0, else its outline.
    void MarkEllipse(const TEditorRect& box, int width);
    /// A filled disc around the centre of pixel `centre`.
    void MarkDisc(TEditorPoint centre, int radius);
    /// A filled triangle (pixel centres at +0.5), antialiased.
    void MarkTriangle(TPointF a, TPointF b, TPointF c);

private:
    [[nodiscard]] std::size_t Index(int x, int y) const noexcept {
        return static_cast<std::size_t>(y - fArea.Top) * static_cast<std::size_t>(fArea.Width()) +
               static_cast<std::size_t>(x - fArea.Left);
    }
    void Put(int x, int y, double cover) noexcept;
    /// `area` clipped to the mask.
    [[nodiscard]] TEditorRect Within(TEditorRect area) const noexcept;

    TEditorRect fArea;
    std::vector<float> fCover;
};

} // namespace qv
