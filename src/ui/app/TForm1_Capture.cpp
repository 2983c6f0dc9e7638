// The main window's capture commands: the sniper ("- Start -") and the four icon snipers.
#include "ui/app/TForm1.h"
#include "ui/capture/TCountdownWindow.h"
#include "ui/capture/icoTranslucent.h"
#include "ui/capture/pasTranslucent.h"
#include "ui/common/CurrentDesktop.h"
#include "ui/widgets/TAlignEdit.h"
#include "ui/widgets/TColorPalette.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

namespace qv {

namespace {

TGlassSettings GlassSettingsOf(const TForm1& form) {
    TGlassSettings glass;
    glass.Enabled = form.CheckBoxGlass->isChecked();
    const QColor colour = form.ColorPalette1->Color();
    glass.Color =
        RGBColor(static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                 static_cast<std::uint8_t>(colour.blue()));
    glass.Transparency = static_cast<std::uint8_t>(form.SpinEdit1->value());
    return glass;
}

/// The screen a sniper opens on: the main window's, or the pointer's while the main window is
/// hidden (in the tray).
QScreen* HomeScreen(const TForm1& form) {
    QScreen* screen = form.isVisible() ? form.screen() : QGuiApplication::screenAt(QCursor::pos());
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

/// The screen's size in device pixels.
QSize DeviceSize(QScreen* screen) {
    if (screen == nullptr) {
        return {};
    }
    const TDesktopLayout desktop = CurrentDesktop();
    const TDesktopRect device = MonitorOf(desktop, *screen).Device;
    return {device.Width, device.Height};
}

/// One grabber for the sniper's whole life, so repeated photographs reuse its buffers. When the
/// screen cannot be read and the grabber knows why (Wayland without a usable portal), the user
/// is told once per sniper.
TGrabFunction GrabFunction(TForm1& form) {
    std::shared_ptr<platform::TScreenGrabber> grabber;
    if (form.CaptureHooks.MakeGrabber) {
        grabber = form.CaptureHooks.MakeGrabber();
    }
    auto told = std::make_shared<bool>(false);
    return [grabber, told, &form](const TDesktopRect& rect, TBitmap& into) {
        if (grabber == nullptr) {
            return false;
        }
        if (grabber->Grab(rect, into)) {
            return true;
        }
        if (const std::string problem = grabber->Problem(); !problem.empty() && !*told) {
            *told = true;
            form.Services().ShowMessage(&form, TMessageKind::Warning,
                                        QString::fromStdString(problem));
        }
        return false;
    };
}

/// Hides "»", minimises the main window when asked, waits and runs the sniper modally; then
/// the main window is full, normal and repainted, whatever the result.
template <typename MakeWindow, typename BeforeShow>
void RunSniper(TForm1& form, MakeWindow makeWindow, BeforeShow beforeShow, int delaySeconds = 0) {
    if (form.ButtonOpenFull->isVisible()) {
        form.ButtonOpenFull->hide();
    }
    auto window = makeWindow();
    struct TRestore {
        TForm1& Form;
        ~TRestore() {
            Form.ShowFullWindow();
            Form.setWindowState(Form.windowState() & ~Qt::WindowMinimized);
            Form.showNormal();
            Form.repaint();
        }
    } restore{form};
    if (form.CheckBoxMin->isChecked()) {
        form.showMinimized();
    }
    form.Services().Wait(100);
    // The delay runs with the main window already out of the way; cancelled, no sniper opens.
    if (!form.CountDownForCapture(delaySeconds)) {
        return;
    }
    window->UseOverlay(form.CaptureHooks.UseOverlay && form.CaptureHooks.UseOverlay());
    beforeShow(*window);
    if (form.CaptureHooks.SniperOpened) {
        form.CaptureHooks.SniperOpened(*window);
    }
    window->ShowModal();
}

} // namespace

void TForm1::ButtonGoClick() {
    if (ButtonOpenFull->isVisible()) {
        fLayout.HideOpenFullButton();
    }
    bool edit = false;
    bool captured = false;
    RunSniper(
        *this,
        [this, &captured] {
            TSniperSettings settings;
            settings.Width = AlignEditW->text();
            settings.Height = AlignEditH->text();
            settings.Glass = GlassSettingsOf(*this);
            settings.Home = HomeScreen(*this);
            settings.Screen = DeviceSize(settings.Home);
            auto window =
                std::make_unique<TfrmTranslucent>(settings, fServices, GrabFunction(*this),
                                                  [this, &captured](const TBitmap& picture) {
                                                      InstallNewImage(picture);
                                                      KeepInHistory(picture);
                                                      captured = true;
                                                  });
            window->Pin = [this](const TBitmap& picture, QPoint at) { PinPicture(picture, at); };
            return window;
        },
        [&edit](TfrmTranslucent& window) { window.EditRequested = &edit; }, SpinEditDelay->value());
    if (edit && captured) {
        Annotate1Click();
    }
}

void TForm1::OpenIconSniper(int size) {
    if (ButtonOpenFull->isVisible()) {
        fLayout.HideOpenFullButton();
    }
    RunSniper(
        *this,
        [this] {
            auto window = std::make_unique<TicoFrmTranslucent>(GlassSettingsOf(*this), fServices,
                                                               GrabFunction(*this),
                                                               [this](const TBitmap& picture) {
                                                                   InstallNewImage(picture);
                                                                   KeepInHistory(picture);
                                                               });
            window->SetHomeScreen(HomeScreen(*this));
            return window;
        },
        // N x N photograph pixels; the window is not shown yet, so one resize does it.
        [size](TicoFrmTranslucent& window) { window.SetPictureSize(size, size); });
}

bool TForm1::CountDownForCapture(int seconds) {
    return CountDown(seconds, fExtras.CountdownSecondMs, fServices);
}

void TForm1::SB3232Click() {
    OpenIconSniper(32);
}

void TForm1::SB4040Click() {
    OpenIconSniper(40);
}

void TForm1::SB4848Click() {
    OpenIconSniper(48);
}

void TForm1::SB6464Click() {
    OpenIconSniper(64);
}

} // namespace qv
