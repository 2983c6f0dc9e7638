// "Apply Effect" on the main window and a button of the Oil Painting Lab, each from the mouse
// click on the real button until the image view has repainted, on a 3840 x 2160 picture, against
// the bare core computation behind the click, in one run on Qt's offscreen platform. Wall time:
// the core splits its work across threads. The ratios are printed at the end.
#include "core/effects/EffectList.h"
#include "core/filters/TImageWork.h"
#include "core/image/TBitmap.h"
#include "platform/LargePages.h"
#include "ui/app/TForm1.h"
#include "ui/common/TImageView.h"
#include "ui/common/TUiServices.h"
#include "ui/filters/UOilPainting.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int PictureWidth = 3840;
constexpr int PictureHeight = 2160;
constexpr int SepiaIndex = 0;               // the first entry of the effect list
constexpr const char* LabFilter = "Emboss"; // the filter behind the lab's "Emboss" button

/// A smooth picture with a little noise, closer to a screen capture than pure noise.
const qv::TBitmap& Picture() {
    static const qv::TBitmap picture = [] {
        qv::TBitmap bitmap(PictureWidth, PictureHeight);
        std::mt19937 random(7);
        for (int y = 0; y < PictureHeight; ++y) {
            std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < PictureWidth; ++x) {
                const auto noise = static_cast<int>(random() % 9);
                row[3 * x] = static_cast<std::uint8_t>((x / 15 + noise) & 0xFF);
                row[3 * x + 1] = static_cast<std::uint8_t>((y / 9 + noise) & 0xFF);
                row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) / 24 + noise) & 0xFF);
            }
        }
        return bitmap;
    }();
    return picture;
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

/// Clicks `button` with the mouse and runs the event loop until `view` has painted again. False
/// when no repaint came within ten seconds.
bool ClickUntilRepainted(QPushButton* button, TPaintCounter& view) {
    const int before = view.Count;
    QTest::mouseClick(button, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (view.Count == before) {
        if (waited.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// Lets every pending paint and deferred deletion happen outside the timing.
void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

fs::path SettingsFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("qv-window-bench-" + std::to_string(getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void ApplyEffectClick(benchmark::State& state) {
    qv::TForm1 form(qv::TForm1Options{SettingsFolder() / "quorvane"});
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the main window was not exposed");
        return;
    }
    form.InstallNewImage(Picture());
    form.ShowFullWindow(); // as after a capture: the canvas and the effects box in view
    form.ImgEffectComboBox->setCurrentIndex(SepiaIndex);
    TPaintCounter view(form.Image1);
    Settle();
    for (auto _ : state) {
        if (!ClickUntilRepainted(form.ButtonEffect, view)) {
            state.SkipWithError("the view did not repaint");
            return;
        }
        state.PauseTiming();
        form.ButtonOriginal->click(); // the same work for every click
        Settle();
        state.ResumeTiming();
    }
}

void ApplyEffectCore(benchmark::State& state) {
    const qv::TSettings settings; // the defaults
    qv::TBitmap work = Picture();
    for (auto _ : state) {
        qv::ApplyEffect(SepiaIndex, settings, work, {});
        benchmark::DoNotOptimize(work.Bits());
        state.PauseTiming();
        work = Picture();
        state.ResumeTiming();
    }
}

void LabButtonClick(benchmark::State& state) {
    qv::TFormOilPainting lab(qv::DesktopServices(), [](const qv::TBitmap&) {});
    lab.SetOpeningImage(Picture());
    lab.show();
    if (!QTest::qWaitForWindowExposed(&lab)) {
        state.SkipWithError("the lab was not exposed");
        return;
    }
    TPaintCounter view(lab.ImageOilPainting);
    Settle();
    for (auto _ : state) {
        if (!ClickUntilRepainted(lab.ButtonEmboss, view)) {
            state.SkipWithError("the view did not repaint");
            return;
        }
        state.PauseTiming();
        lab.ButtonOrgImg->click(); // back to the opening picture
        Settle();
        state.ResumeTiming();
    }
}

void LabButtonCore(benchmark::State& state) {
    qv::TImageWork work;
    work.SetFilterName(LabFilter);
    qv::TBitmap picture = Picture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(work.ApplyFilter(&picture));
        state.PauseTiming();
        picture = Picture();
        state.ResumeTiming();
    }
}

class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                Seconds[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Seconds;
};

void PrintRatio(const std::map<std::string, double>& seconds, const char* text,
                const std::string& window, const std::string& core) {
    const auto w = seconds.find(window);
    const auto c = seconds.find(core);
    if (w == seconds.end() || c == seconds.end()) {
        std::printf("  %-44s  (not measured)\n", text);
        return;
    }
    const double ratio = w->second / c->second;
    std::printf("  %-44s %6.2fx  (target <= 3.00x: %s; click %.1f ms, core %.1f ms)\n", text, ratio,
                ratio <= 3.0 ? "met" : "missed", w->second * 1e3, c->second * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    qv::platform::UseLargePagesForPictures(); // as the program's own start does
    static_cast<void>(Picture());

    const auto add = [](const char* name, void (*function)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0);
    };
    add("ApplyEffectClick", ApplyEffectClick);
    add("ApplyEffectCore", ApplyEffectCore);
    add("LabButtonClick", LabButtonClick);
    add("LabButtonCore", LabButtonCore);

    benchmark::Initialize(&argc, argv);
    TRecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nClick to repainted view / bare core computation (3840 x 2160, wall time)\n");
    PrintRatio(reporter.Seconds, "\"Apply Effect\" (Sepia)", "ApplyEffectClick", "ApplyEffectCore");
    PrintRatio(reporter.Seconds, "Oil Painting Lab \"Emboss\"", "LabButtonClick", "LabButtonCore");
    std::error_code ignored;
    fs::remove_all(SettingsFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
