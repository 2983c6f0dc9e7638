/*
 * Rasterises shapes into a grid of floats, one for each pixel of a rectangle clipped to the
 * picture. Every shape is cut to that rectangle with Within before its pixels are visited, and Put
 * then writes the cells. Curved and slanted shapes derive coverage from a pixel's distance to
 * their edge, while boxes and frames write full coverage. Marks only ever raise a cell, so their
 * order does not matter and nothing here erases one.
 */
#include "core/editor/CoverageMask.h"

#include <algorithm>
#include <cmath>

namespace qv {

TCoverageMask::TCoverageMask(TEditorRect area, int width, int height)
    : fArea{std::clamp(area.Left, 0, width), std::clamp(area.Top, 0, height),
            std::clamp(area.Right, 0, width), std::clamp(area.Bottom, 0, height)} {
    // An area wholly outside the picture clamps to a rectangle without pixels; resetting it keeps
    // the size computed below from being built on leftover coordinates.
    if (fArea.Empty()) {
        fArea = {};
    }
    fCover.assign(
        static_cast<std::size_t>(fArea.Width()) * static_cast<std::size_t>(fArea.Height()), 0.0F);
}

// There is no bounds check, so (x, y) must lie inside fArea, which callers ensure by looping over
// a rectangle from Within. Coverage may be passed unclamped: a pixel far from the shape gives a
// negative value, which becomes 0 and changes nothing.
void TCoverageMask::Put(int x, int y, double cover) noexcept {
    float& cell = fCover[Index(x, y)];
    cell = std::max(cell, static_cast<float>(std::clamp(cover, 0.0, 1.0)));
}

// Without an overlap the result has Right <= Left or Bottom <= Top, and the callers' loops then do
// not run.
TEditorRect TCoverageMask::Within(TEditorRect area) const noexcept {
    return {std::max(area.Left, fArea.Left), std::max(area.Top, fArea.Top),
            std::min(area.Right, fArea.Right), std::min(area.Bottom, fArea.Bottom)};
}

void TCoverageMask::MarkSegment(TEditorPoint a, TEditorPoint b, int width) {
    const double half = width / 2.0;
    // One pixel of margin leaves room for the blended edge; Right and Bottom are exclusive, hence
    // the further + 1 in the box.
    const int reach = static_cast<int>(std::ceil(half)) + 1;
    const TEditorRect box =
        Within({std::min(a.X, b.X) - reach, std::min(a.Y, b.Y) - reach,
                std::max(a.X, b.X) + reach + 1, std::max(a.Y, b.Y) + reach + 1});
    const double vx = b.X - a.X;
    const double vy = b.Y - a.Y;
    const double length2 = vx * vx + vy * vy;
    for (int y = box.Top; y < box.Bottom; ++y) {
        for (int x = box.Left; x < box.Right; ++x) {
            const double wx = x - a.X;
            const double wy = y - a.Y;
            // The position of the nearest point along the segment, 0 at a and 1 at b. Clamping it
            // makes the ends round, and a zero-length segment uses a itself, which gives a dot.
            const double t =
                length2 > 0 ? std::clamp((wx * vx + wy * vy) / length2, 0.0, 1.0) : 0.0;
            const double d = std::hypot(wx - t * vx, wy - t * vy);
            // For width 3, half is 1.5: a pixel at distance 1 is fully covered, at 1.5 it gets
            // 0.5, and from 2 on nothing.
            Put(x, y, half + 0.5 - d);
        }
    }
}

void TCoverageMask::MarkStroke(const std::vector<TEditorPoint>& points, int width) {
    if (points.size() == 1) {
        MarkSegment(points[0], points[0], width);
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        MarkSegment(points[i - 1], points[i], width);
    }
}

void TCoverageMask::MarkBox(const TEditorRect& box) {
    const TEditorRect area = Within(box);
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            Put(x, y, 1.0);
        }
    }
}

void TCoverageMask::MarkFrame(const TEditorRect& box, int width) {
    // An odd width puts its extra pixel inside. With width 3 and Left 10, out is 1 and in is 2, so
    // columns 9, 10 and 11 are marked. If the box is too small for a hole, inner is inverted and
    // the whole outer rectangle is filled.
    const int out = width / 2;
    const int in = width - out;
    const TEditorRect outer{box.Left - out, box.Top - out, box.Right + out, box.Bottom + out};
    const TEditorRect inner{box.Left + in, box.Top + in, box.Right - in, box.Bottom - in};
    const TEditorRect area = Within(outer);
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const bool hole =
                x >= inner.Left && x < inner.Right && y >= inner.Top && y < inner.Bottom;
            if (!hole) {
                Put(x, y, 1.0);
            }
        }
    }
}

void TCoverageMask::MarkEllipse(const TEditorRect& box, int width) {
    // The lower limit of 0.5 keeps a box without width or height from causing a division by zero
    // below.
    const double a = std::max(box.Width() / 2.0, 0.5);
    const double b = std::max(box.Height() / 2.0, 0.5);
    const double cx = box.Left + a;
    const double cy = box.Top + b;
    const int reach = width / 2 + 2;
    const TEditorRect area =
        Within({box.Left - reach, box.Top - reach, box.Right + reach, box.Bottom + reach});
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const double dx = (x + 0.5 - cx) / a;
            const double dy = (y + 0.5 - cy) / b;
            // Distance to the curve, close enough for ellipses that are not very flat.
            const double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * std::min(a, b);
            // A filled ellipse has negative d inside and so full coverage there; an outline fades
            // on both sides of the curve. With width 4, coverage is full up to 1.5 pixels from it
            // and zero from 2.5.
            Put(x, y, width == 0 ? 0.5 - d : width / 2.0 + 0.5 - std::abs(d));
        }
    }
}

void TCoverageMask::MarkDisc(TEditorPoint centre, int radius) {
    const TEditorRect area = Within({centre.X - radius - 1, centre.Y - radius - 1,
                                     centre.X + radius + 2, centre.Y + radius + 2});
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            Put(x, y, radius + 0.5 - std::hypot(x - centre.X, y - centre.Y));
        }
    }
}

void TCoverageMask::MarkTriangle(TPointF a, TPointF b, TPointF c) {
    // Signed distance inside each edge; the smallest decides, plus half a pixel of edge blend.
    const double area2 = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    // Collinear or coincident corners stop here, so no edge has length zero when inside divides by
    // it.
    if (area2 == 0.0) {
        return;
    }
    // The sign of the area tells the winding, so corners may come in either order and distances
    // are still positive inside.
    const double sign = area2 > 0 ? 1.0 : -1.0;
    auto inside = [sign](TPointF p, TPointF q, double x, double y) {
        const double ex = q.X - p.X;
        const double ey = q.Y - p.Y;
        return sign * (ex * (y - p.Y) - ey * (x - p.X)) / std::hypot(ex, ey);
    };
    const TEditorRect area = Within({static_cast<int>(std::floor(std::min({a.X, b.X, c.X}))) - 1,
                                     static_cast<int>(std::floor(std::min({a.Y, b.Y, c.Y}))) - 1,
                                     static_cast<int>(std::ceil(std::max({a.X, b.X, c.X}))) + 1,
                                     static_cast<int>(std::ceil(std::max({a.Y, b.Y, c.Y}))) + 1});
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double d =
                std::min({inside(a, b, px, py), inside(b, c, px, py), inside(c, a, px, py)});
            Put(x, y, d + 0.5);
        }
    }
}

} // namespace qv
