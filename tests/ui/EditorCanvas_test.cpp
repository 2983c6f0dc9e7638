// The editor's canvas redraws only what a drag touches: after every step of a drag the view
// holds exactly the picture a whole flatten gives, text included (drawn through Qt).
#include "core/editor/Flatten.h"
#include "support/TestSupport.h"
#include "ui/common/BitmapImage.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/TEditorCanvas.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Opacity is a percentage; a caller that leaves it out gets an opaque object.
TEditorObject Make(TEditorKind kind, std::vector<TEditorPoint> points, int opacity = 100) {
    TEditorObject o;
    o.Kind = kind;
    o.Points = std::move(points);
    o.Opacity = opacity;
    return o;
}

// The order is the stacking order and also the numbering that the case table in the test relies
// on: the mosaic is object 1 and the boxed text object 2. Inserting or reordering objects means
// changing Selects there.
std::vector<TEditorObject> Scene() {
    using K = TEditorKind;
    TEditorObject text = Make(K::Text, {{30, 40}}, 80);
    text.Text = "Label";
    text.Backing = TTextBacking::Box;
    FitTextBox(text);
    TEditorObject outlined = text;
    outlined.Backing = TTextBacking::Outline;
    // The copy already carries the points fitted for the first text, so they are replaced by a
    // single anchor before the box is fitted again.
    outlined.Points = {{90, 20}};
    FitTextBox(outlined);
    TEditorObject mosaic = Make(K::Redaction, {{60, 60}, {120, 90}});
    mosaic.Redaction = TRedactionStyle::Mosaic;
    mosaic.Seed = 5;
    return {Make(K::Ellipse, {{10, 10}, {100, 80}}, 50),
            mosaic,
            text,
            Make(K::Highlighter, {{0, 50}, {150, 55}}),
            outlined,
            Make(K::Arrow, {{140, 5}, {20, 95}})};
}

class TCanvasDrag {
public:
    explicit TCanvasDrag(const TBitmap& base) {
        canvas.Open(base, Scene());
        // At zoom 1 one picture pixel is one view pixel, which lets the test compare the view
        // directly with a flattened bitmap.
        canvas.SetZoom(1.0);
        canvas.show();
    }
    // Takes a position in picture coordinates and delivers the event synchronously, so the canvas
    // has handled it on return.
    void Send(QEvent::Type type, TEditorPoint at) {
        const QPointF local = canvas.ToWidget(at);
        // Qt tells the button that caused an event from the buttons held during it: a move has no
        // cause but the left button held, a release has the left button as cause and none held.
        QMouseEvent event(type, local, canvas.mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &event);
    }
    TEditorCanvas canvas;
};

/// What the canvas must show for `objects`.
QImage Expected(const TBitmap& base, const std::vector<TEditorObject>& objects) {
    QImage view;
    BitmapIntoScreenImage(Flatten(base, objects, QtTextPainter(), false), view);
    return view;
}

TEST(TEditorCanvas, ADragShowsWhatAWholeFlattenGivesAtEveryStep) {
    const TBitmap base = test::RandomBitmap(160, 100, pf24bit, 9);
    // Offsets from the press, not from the previous point. For the press at (40, 42) the fourth
    // one gives (190, 22), beyond the right edge of the 160 pixel wide picture.
    const TEditorPoint path[] = {{3, 1}, {25, 12}, {-40, 30}, {150, -20}, {7, 7}};
    struct TCase {
        const char* Name = nullptr;
        TEditorTool Tool = TEditorTool::Select;
        TEditorPoint Press;
        int Selects = -1; ///< the object the press takes, for the select tool
    };
    const TCase cases[] = {
        {"moving the boxed text in the middle", TEditorTool::Select, {40, 42}, 2},
        {"moving the redaction beneath all", TEditorTool::Select, {115, 85}, 1},
        {"drawing a rectangle on top", TEditorTool::Rectangle, {20, 20}},
        {"drawing a blur redaction", TEditorTool::Redaction, {50, 30}},
    };
    for (const TCase& c : cases) {
        // Each drag ends where its last move went, so the view left is the one the moves drew
        // part by part.
        for (std::size_t steps = 1; steps <= std::size(path); ++steps) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << steps << " moves");
            TCanvasDrag drag(base);
            drag.canvas.SetTool(c.Tool);
            if (c.Tool == TEditorTool::Redaction) {
                TEditorObject style = drag.canvas.Style();
                style.Redaction = TRedactionStyle::Blur;
                drag.canvas.SetStyle(style);
            }
            drag.Send(QEvent::MouseButtonPress, c.Press);
            if (c.Tool == TEditorTool::Select) {
                // The point (40, 42) also lies within the bounds of the ellipse, object 0, so this
                // makes sure the drag moves the intended object.
                ASSERT_EQ(drag.canvas.Selected(), c.Selects);
            }
            TEditorPoint at = c.Press;
            for (std::size_t i = 0; i < steps; ++i) {
                at = {c.Press.X + path[i].X, c.Press.Y + path[i].Y};
                drag.Send(QEvent::MouseMove, at);
            }
            drag.Send(QEvent::MouseButtonRelease, at);
            // Moving keeps the six objects of the scene; a drawing case, marked by Selects being
            // -1, must end with seven.
            EXPECT_EQ(drag.canvas.Scene().Count(), Scene().size() + (c.Selects < 0 ? 1 : 0));
            // The expected picture is built from the canvas's own objects after the drag, so this
            // checks the redrawing and not where the drag put the object.
            EXPECT_TRUE(drag.canvas.View() == Expected(base, drag.canvas.Scene().Objects()));
        }
    }
}

} // namespace
} // namespace qv
