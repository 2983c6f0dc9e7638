// The editor's keyboard way to everything the mouse does: Tab and Shift+Tab walk through the
// objects, the arrows move the selected one, Alt+arrows resize it, Insert places a new object of
// the current tool at the centre of the view and F2 edits a selected text.
#include "ui/editor/EditorText.h"
#include "ui/editor/TEditorCanvas.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

/// The smallest box holding every point.
TEditorRect PointsBox(const std::vector<TEditorPoint>& points) {
    TEditorRect box{points.front().X, points.front().Y, points.front().X + 1, points.front().Y + 1};
    for (const TEditorPoint& p : points) {
        box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X + 1),
               std::max(box.Bottom, p.Y + 1)};
    }
    return box;
}

/// `object` grown by (dx, dy) as GrowSelected describes; never smaller than 2 x 2 pixels.
void Grow(TEditorObject& o, int dx, int dy) {
    switch (o.Kind) {
    case TEditorKind::Text:
        o.FontSize += dy != 0 ? dy : dx;
        FitTextBox(o);
        break;
    case TEditorKind::Step:
        o.Width += dy != 0 ? dy : dx;
        break;
    case TEditorKind::Arrow:
    case TEditorKind::Line:
        o.Points.back().X += dx;
        o.Points.back().Y += dy;
        break;
    case TEditorKind::Pen:
    case TEditorKind::Highlighter: {
        // The stroke is stretched from its top-left corner.
        const TEditorRect box = PointsBox(o.Points);
        const auto stretch = [](int at, int from, int size, int by) {
            return from + static_cast<int>(std::lround(static_cast<double>(at - from) *
                                                       std::max(1, size + by) / std::max(1, size)));
        };
        for (TEditorPoint& p : o.Points) {
            p = {stretch(p.X, box.Left, box.Width() - 1, dx),
                 stretch(p.Y, box.Top, box.Height() - 1, dy)};
        }
        break;
    }
    default: {
        // A box: its corners put in order, then the bottom-right one moved.
        const TEditorRect box = RectFromCorners(o.Points.front(), o.Points.back());
        const TEditorPoint topLeft{box.Left, box.Top};
        o.Points = {topLeft,
                    {std::max(box.Left + 1, box.Right - 1 + dx),
                     std::max(box.Top + 1, box.Bottom - 1 + dy)}};
        break;
    }
    }
    KeepInRange(o);
}

} // namespace

bool TEditorCanvas::SelectNext(int step) {
    FinishText(true);
    const int count = static_cast<int>(fScene.Count());
    int next = -1;
    if (fSelected >= 0) {
        next = fSelected + step;
    } else if (count > 0) {
        next = step > 0 ? 0 : count - 1;
    }
    Select(next >= 0 && next < count ? next : -1);
    return fSelected >= 0;
}

void TEditorCanvas::NudgeSelected(int dx, int dy) {
    if (fSelected < 0) {
        return;
    }
    TEditorObject o = fScene[static_cast<std::size_t>(fSelected)];
    MoveBy(o, dx, dy);
    fScene.Replace(static_cast<std::size_t>(fSelected), o);
    Rerender();
    Emit();
}

void TEditorCanvas::GrowSelected(int dx, int dy) {
    if (fSelected < 0) {
        return;
    }
    TEditorObject o = fScene[static_cast<std::size_t>(fSelected)];
    Grow(o, dx, dy);
    fScene.Replace(static_cast<std::size_t>(fSelected), o);
    Rerender();
    Emit();
}

void TEditorCanvas::PlaceAtCentre() {
    FinishText(true);
    if (fTool == TEditorTool::Select || fBase.Width() < 2 || fBase.Height() < 2) {
        return;
    }
    const QRect visible = visibleRegion().boundingRect();
    const QRect area = visible.isEmpty() ? rect() : visible;
    TEditorPoint centre = ToImage(area.center());
    centre = {std::clamp(centre.X, 0, fBase.Width() - 1),
              std::clamp(centre.Y, 0, fBase.Height() - 1)};
    // An eighth of the view across, as a drag of a moment would give.
    const int half =
        std::max(2, static_cast<int>(std::min(area.width(), area.height()) / Scale()) / 8);
    if (fTool == TEditorTool::Text) {
        StartText(centre, -1);
        return;
    }
    TEditorObject o = NewObject({centre.X - half, centre.Y - half});
    if (o.Kind == TEditorKind::Step) {
        o.Points = {centre};
    } else if (o.Kind == TEditorKind::Pen || o.Kind == TEditorKind::Highlighter) {
        o.Points = {{centre.X - half, centre.Y}, {centre.X + half, centre.Y}};
    } else {
        o.Points.back() = {centre.X + half, centre.Y + half};
    }
    fSelected = static_cast<int>(fScene.Add(o));
    if (o.Kind == TEditorKind::Redaction) {
        ++fNextSeed;
    }
    Rerender();
    Emit();
}

bool TEditorCanvas::event(QEvent* event) {
    // Tab walks through the objects before it leaves the picture for the other controls.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            SelectNext(key->key() == Qt::Key_Tab ? 1 : -1)) {
            return true;
        }
    }
    return QWidget::event(event);
}

void TEditorCanvas::keyPressEvent(QKeyEvent* event) {
    const int step = (event->modifiers() & Qt::ShiftModifier) != 0 ? 10 : 1;
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    case Qt::Key_Insert:
        PlaceAtCentre();
        return;
    case Qt::Key_F2:
        if (fSelected >= 0 &&
            fScene[static_cast<std::size_t>(fSelected)].Kind == TEditorKind::Text) {
            StartText({}, fSelected);
            return;
        }
        break;
    default:
        break;
    }
    // Without a selection the arrows scroll the view, as they do everywhere else.
    if ((dx == 0 && dy == 0) || fSelected < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    if ((event->modifiers() & Qt::AltModifier) != 0) {
        GrowSelected(dx, dy);
    } else {
        NudgeSelected(dx, dy);
    }
}

} // namespace qv
