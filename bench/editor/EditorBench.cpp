// A drag in the annotation editor, from the mouse move to the repainted canvas, on a 3840 x 2160
// picture holding twenty objects, on Qt's offscreen platform; and in the same run the whole
// picture flattened into the view once, the cost of a move when every move flattened it all.
// The picture is the one of QV_BENCH_IMAGE or --image=PATH (a screenshot), else a made-up one.
// Three drags: moving an arrow in the middle of the stack, drawing a new rectangle over all,
// and moving a redaction, which lies beneath every other object.
#include "core/editor/Flatten.h"
#include "core/image/PictureFile.h"
#include "platform/LargePages.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/TUiServices.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/TEditorCanvas.h"
#include "ui/editor/TFormEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::string& ImagePath() {
    static std::string path;
    return path;
}

const qv::TBitmap& Picture() {
    static const qv::TBitmap picture = [] {
        if (!ImagePath().empty()) {
            qv::TBitmap loaded = qv::LoadPictureFile(ImagePath());
            loaded.SetPixelFormat(qv::pf24bit);
            return loaded;
        }
        qv::TBitmap made(3840, 2160, qv::pf24bit);
        std::mt19937 random(7);
        for (int y = 0; y < made.Height(); ++y) {
            std::uint8_t* row = made.ScanLine(y);
            for (int x = 0; x < made.Width(); ++x) {
                const auto noise = static_cast<int>(random() % 9);
                row[3 * x] = static_cast<std::uint8_t>((x / 15 + noise) & 0xFF);
                row[3 * x + 1] = static_cast<std::uint8_t>((y / 9 + noise) & 0xFF);
                row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) / 24 + noise) & 0xFF);
            }
        }
        return made;
    }();
    return picture;
}

qv::TEditorObject Object(qv::TEditorKind kind, std::vector<qv::TEditorPoint> points) {
    qv::TEditorObject o;
    o.Kind = kind;
    o.Points = std::move(points);
    return o;
}

/// Twenty objects of every kind spread over the picture, four rows of five: the arrow is object
/// 10 (third row, first column), the redaction object 2 (first row, third column).
std::vector<qv::TEditorObject> Objects() {
    using K = qv::TEditorKind;
    std::vector<qv::TEditorObject> objects;
    for (int i = 0; i < 20; ++i) {
        const int x = 150 + (i % 5) * 700;
        const int y = 150 + (i / 5) * 480;
        const K kinds[] = {K::Rectangle, K::Ellipse,     K::Redaction, K::Line,
                           K::Pen,       K::Highlighter, K::Step,      K::Text,
                           K::Rectangle, K::Ellipse,     K::Arrow};
        qv::TEditorObject o = Object(kinds[i % 11], {{x, y}, {x + 500, y + 300}});
        if (o.Kind == K::Pen || o.Kind == K::Highlighter) {
            o.Points = {{x, y}, {x + 200, y + 250}, {x + 450, y + 100}, {x + 500, y + 300}};
        }
        if (o.Kind == K::Step || o.Kind == K::Text) {
            o.Points = {{x, y}};
            o.Number = i;
            o.Text = "Label " + std::to_string(i);
            qv::FitTextBox(o);
        }
        o.Filled = i == 8;
        o.Opacity = i % 3 == 0 ? 60 : 100;
        objects.push_back(o);
    }
    return objects;
}

/// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* view) { view->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Count;
        }
        return QObject::eventFilter(watched, event);
    }
};

/// The editor on the picture at 50 %, in a window larger than the offscreen screen's default.
struct TEditorUnderTest {
    TEditorUnderTest()
        : editor(services, [](const qv::TBitmap&, const qv::TEditableContent&) {}) {
        editor.Open(Picture(), Objects());
        editor.Canvas->SetZoom(0.5);
        editor.resize(1800, 1100);
        editor.show();
        QApplication::processEvents();
    }
    void Send(QEvent::Type type, qv::TEditorPoint at) {
        const QPointF local = editor.Canvas->ToWidget(at);
        QMouseEvent event(type, local, editor.Canvas->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(editor.Canvas, &event);
    }
    qv::TDesktopServices services;
    qv::TFormEditor editor;
    TPaintCounter paints{editor.Canvas};
};

/// Presses at `from`, then per iteration moves a pixel further and runs the events until the
/// canvas has painted.
void Drag(benchmark::State& state, qv::TEditorTool tool, qv::TEditorPoint from) {
    TEditorUnderTest test;
    test.editor.Canvas->SetTool(tool);
    test.Send(QEvent::MouseButtonPress, from);
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int before = test.paints.Count;
        test.Send(QEvent::MouseMove, {from.X + 40 + step % 200, from.Y + 30 + step % 150});
        QElapsedTimer waited;
        waited.start();
        while (test.paints.Count == before && waited.elapsed() < 10000) {
            QApplication::processEvents();
        }
        if (test.paints.Count == before) {
            state.SkipWithError("the canvas did not repaint");
            break;
        }
    }
    test.Send(QEvent::MouseButtonRelease, {from.X + 40, from.Y + 30});
}

void MoveArrow(benchmark::State& state) {
    Drag(state, qv::TEditorTool::Select, {150 + 250, 150 + 2 * 480 + 150});
}

void DrawRectangle(benchmark::State& state) {
    Drag(state, qv::TEditorTool::Rectangle, {1000, 600});
}

void MoveRedaction(benchmark::State& state) {
    Drag(state, qv::TEditorTool::Select, {150 + 2 * 700 + 250, 150 + 150});
}

void FlattenWhole(benchmark::State& state) {
    const std::vector<qv::TEditorObject> objects = Objects();
    QImage view;
    for (auto _ : state) {
        qv::BitmapIntoScreenImage(qv::Flatten(Picture(), objects, qv::QtTextPainter(), false),
                                  view);
        benchmark::DoNotOptimize(view.constBits());
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (const char* image = std::getenv("QV_BENCH_IMAGE")) {
        ImagePath() = image;
    }
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--image=", 0) == 0) {
            ImagePath() = argument.substr(8);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    QApplication application(restCount, rest.data());
    qv::platform::UseLargePagesForPictures();
    std::printf("picture: %s (%d x %d)\n", ImagePath().empty() ? "made up" : ImagePath().c_str(),
                Picture().Width(), Picture().Height());
    for (const auto& [name, function] : {std::pair{"DragMovesAnArrow", &MoveArrow},
                                         std::pair{"DragDrawsARectangle", &DrawRectangle},
                                         std::pair{"DragMovesARedaction", &MoveRedaction},
                                         std::pair{"FlattenWholePicture", &FlattenWhole}}) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
