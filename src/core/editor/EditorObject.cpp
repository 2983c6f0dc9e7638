/*
 * Works out where an annotation lies, whether a point falls on it, and how its points change when
 * it is moved or resized. Most of this starts from PointsBox, which turns inclusive pixel points
 * into a half-open box; Bounds widens that box for strokes and arrow heads, and HitTest measures
 * from it or from the stroke itself. Handles and DragHandle share one numbering, so an index from
 * HandleAt can go straight to DragHandle for the same object. Nothing is kept between calls: all
 * state is in the object passed in.
 */
#include "core/editor/EditorObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Projects p onto the line through a and b and clamps the result to the segment, so past an end
// the distance is taken to that end. From (0,0) to (10,0), the point (13,4) gives t = 1.3, clamped
// to 1, and a distance of 5. When both ends coincide t stays 0, which avoids a division by zero.
double SegmentDistance(TEditorPoint p, TEditorPoint a, TEditorPoint b) noexcept {
    const double vx = b.X - a.X;
    const double vy = b.Y - a.Y;
    const double wx = p.X - a.X;
    const double wy = p.Y - a.Y;
    const double length2 = vx * vx + vy * vy;
    const double t = length2 > 0 ? std::clamp((wx * vx + wy * vy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(wx - t * vx, wy - t * vy);
}

// A single point has no segment, so it is measured directly. An empty list yields infinity, which
// is within no reach.
double StrokeDistance(const std::vector<TEditorPoint>& points, TEditorPoint p) noexcept {
    if (points.size() == 1) {
        return std::hypot(p.X - points[0].X, p.Y - points[0].Y);
    }
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < points.size(); ++i) {
        best = std::min(best, SegmentDistance(p, points[i - 1], points[i]));
    }
    return best;
}

bool Inside(const TEditorRect& r, TEditorPoint p, int margin) noexcept {
    return p.X >= r.Left - margin && p.X < r.Right + margin && p.Y >= r.Top - margin &&
           p.Y < r.Bottom + margin;
}

TEditorRect PointsBox(const std::vector<TEditorPoint>& points) noexcept {
    if (points.empty()) {
        return {};
    }
    TEditorRect box{points[0].X, points[0].Y, points[0].X + 1, points[0].Y + 1};
    for (const TEditorPoint& p : points) {
        box.Left = std::min(box.Left, p.X);
        box.Top = std::min(box.Top, p.Y);
        box.Right = std::max(box.Right, p.X + 1);
        box.Bottom = std::max(box.Bottom, p.Y + 1);
    }
    return box;
}

// A negative `by` shrinks the box and may turn it inside out; Inside then finds no point in it,
// which HitTest relies on for small frames.
TEditorRect Grow(TEditorRect r, int by) noexcept {
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

bool TwoCorners(TEditorKind kind) noexcept {
    return kind != TEditorKind::Pen && kind != TEditorKind::Highlighter &&
           kind != TEditorKind::Step;
}

// Scales the ellipse to a unit circle, then turns the excess radius back into pixels with the
// shorter half axis: exact for a circle, an estimate otherwise. Negative means inside: in a box 21
// x 11 at (0,0), the centre pixel (10,5) gives -5.5.
double EllipseDistance(const TEditorRect& box, TEditorPoint p) noexcept {
    const double a = std::max(box.Width() / 2.0, 0.5);
    const double b = std::max(box.Height() / 2.0, 0.5);
    const double dx = (p.X + 0.5 - (box.Left + a)) / a;
    const double dy = (p.Y + 0.5 - (box.Top + b)) / b;
    return (std::sqrt(dx * dx + dy * dy) - 1.0) * std::min(a, b);
}

} // namespace

TEditorRect RectFromCorners(TEditorPoint a, TEditorPoint b) noexcept {
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
}

int StepRadius(const TEditorObject& object) noexcept {
    return std::max(8, 3 * object.Width);
}

TArrowHead ArrowHead(const TEditorObject& arrow) noexcept {
    return {3.0 * arrow.Width + 10.0, 1.5 * arrow.Width + 6.0};
}

TEditorRect Bounds(const TEditorObject& object) noexcept {
    if (object.Points.empty()) {
        return {};
    }
    switch (object.Kind) {
    case TEditorKind::Step: {
        const int r = StepRadius(object);
        const TEditorPoint c = object.Points[0];
        return {c.X - r, c.Y - r, c.X + r + 1, c.Y + r + 1};
    }
    case TEditorKind::Arrow:
        // The head reaches out beside the shaft (see ArrowHead).
        return Grow(PointsBox(object.Points), 2 * object.Width + 8);
    case TEditorKind::Text:
    case TEditorKind::Crop:
    case TEditorKind::Redaction:
        return PointsBox(object.Points);
    default:
        // Half the stroke lies outside the points; the extra pixel makes up for the integer
        // division, so width 5 grows the box by 3 where half the stroke is 2.5.
        return Grow(PointsBox(object.Points), object.Width / 2 + 1);
    }
}

bool HitTest(const TEditorObject& object, TEditorPoint at, int tolerance) noexcept {
    if (object.Points.empty()) {
        return false;
    }
    const double reach = object.Width / 2.0 + tolerance;
    const TEditorRect box = PointsBox(object.Points);
    switch (object.Kind) {
    case TEditorKind::Arrow:
    case TEditorKind::Line:
    case TEditorKind::Pen:
    case TEditorKind::Highlighter:
        return StrokeDistance(object.Points, at) <= reach;
    case TEditorKind::Rectangle: {
        if (object.Filled) {
            return Inside(box, at, tolerance);
        }
        // The outline is the band between a grown and a shrunken box. Width 4 with tolerance 3
        // gives reach 5; a frame spanning 0 to 8 then has an inner box from 5 to 3, which holds
        // nothing, so the whole frame can be hit.
        const TEditorRect inner = Grow(box, -static_cast<int>(reach));
        return Inside(box, at, static_cast<int>(reach)) && !Inside(inner, at, 0);
    }
    case TEditorKind::Ellipse: {
        const double d = EllipseDistance(box, at);
        return object.Filled ? d <= tolerance : std::abs(d) <= reach;
    }
    case TEditorKind::Step: {
        const TEditorPoint c = object.Points[0];
        return std::hypot(at.X - c.X, at.Y - c.Y) <= StepRadius(object) + tolerance;
    }
    case TEditorKind::Crop:
        return Inside(box, at, tolerance) && !Inside(Grow(box, -tolerance), at, 0);
    case TEditorKind::Text:
    case TEditorKind::Redaction:
        return Inside(box, at, tolerance);
    }
    return false;
}

std::vector<TEditorPoint> Handles(const TEditorObject& object) {
    if (object.Points.empty() || object.Kind == TEditorKind::Step) {
        return {};
    }
    if (object.Kind == TEditorKind::Arrow || object.Kind == TEditorKind::Line) {
        return {object.Points.front(), object.Points.back()};
    }
    const TEditorRect b = PointsBox(object.Points);
    const int l = b.Left;
    const int t = b.Top;
    // Back to inclusive pixels, so the handles sit on the last column and row, not one past them.
    const int r = b.Right - 1;
    const int btm = b.Bottom - 1;
    const int cx = (l + r) / 2;
    const int cy = (t + btm) / 2;
    return {{l, t}, {cx, t}, {r, t}, {r, cy}, {r, btm}, {cx, btm}, {l, btm}, {l, cy}};
}

// The tolerance spans a square, not a circle. On a small box several handles may qualify; the
// lowest index wins.
int HandleAt(const TEditorObject& object, TEditorPoint at, int tolerance) {
    const auto handles = Handles(object);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (std::abs(handles[i].X - at.X) <= tolerance &&
            std::abs(handles[i].Y - at.Y) <= tolerance) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void MoveBy(TEditorObject& object, int dx, int dy) noexcept {
    for (TEditorPoint& p : object.Points) {
        p.X += dx;
        p.Y += dy;
    }
}

void DragHandle(TEditorObject& object, int handle, TEditorPoint to) {
    if (object.Points.empty() || handle < 0) {
        return;
    }
    if (object.Kind == TEditorKind::Arrow || object.Kind == TEditorKind::Line) {
        (handle == 0 ? object.Points.front() : object.Points.back()) = to;
        return;
    }
    if (object.Kind == TEditorKind::Step || handle > 7) {
        return;
    }
    const TEditorRect b = PointsBox(object.Points);
    // Corners and sides in the order of Handles: which edges each handle moves.
    // clang-format off
    static constexpr bool movesLeft[8]   = {true,  false, false, false, false, false, true,  true};
    static constexpr bool movesTop[8]    = {true,  true,  true,  false, false, false, false, false};
    static constexpr bool movesRight[8]  = {false, false, true,  true,  true,  false, false, false};
    static constexpr bool movesBottom[8] = {false, false, false, false, true,  true,  true,  false};
    // clang-format on
    const auto h = static_cast<std::size_t>(handle);
    const int left = movesLeft[h] ? to.X : b.Left;
    const int top = movesTop[h] ? to.Y : b.Top;
    const int right = movesRight[h] ? to.X : b.Right - 1;
    const int bottom = movesBottom[h] ? to.Y : b.Bottom - 1;
    if (TwoCorners(object.Kind)) {
        object.Points = {{left, top}, {right, bottom}};
        return;
    }
    // Strokes: every point keeps its place relative to the box.
    const double sx = b.Width() > 1 ? (right - left) / static_cast<double>(b.Width() - 1) : 1.0;
    const double sy = b.Height() > 1 ? (bottom - top) / static_cast<double>(b.Height() - 1) : 1.0;
    // Spans are counted between pixels, hence Width() - 1 above. A stroke from X 10 to 20 whose
    // right handle goes to 40 gets sx = 30 / 10 = 3, so X 15 becomes 25. Dragging past the
    // opposite side makes the scale negative and mirrors the stroke; a box one pixel wide keeps
    // scale 1, as there is no span to divide by.
    for (TEditorPoint& p : object.Points) {
        p.X = left + static_cast<int>(std::lround((p.X - b.Left) * sx));
        p.Y = top + static_cast<int>(std::lround((p.Y - b.Top) * sy));
    }
}

void KeepInRange(TEditorObject& object) noexcept {
    object.Width = std::clamp(object.Width, 1, MaxEditorWidth);
    object.Opacity = std::clamp(object.Opacity, 1, 100);
    object.FontSize = std::clamp(object.FontSize, 4, MaxEditorFontSize);
    object.Color &= 0xFFFFFF;
    // PaintStep looks up each character of the number as a digit, so a minus sign must not get
    // that far.
    object.Number = std::clamp(object.Number, 0, 99999);
    if (object.Points.size() > MaxEditorPoints) {
        object.Points.resize(MaxEditorPoints);
    }
    if (object.Text.size() > MaxEditorTextBytes) {
        object.Text.resize(MaxEditorTextBytes);
    }
    // With coordinates held to about a million either way, sums and differences of two of them
    // stay well inside an int.
    for (TEditorPoint& p : object.Points) {
        p.X = std::clamp(p.X, -MaxEditorCoordinate, MaxEditorCoordinate);
        p.Y = std::clamp(p.Y, -MaxEditorCoordinate, MaxEditorCoordinate);
    }
}

} // namespace qv
