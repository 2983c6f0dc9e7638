#include "ui/magnifier/uZoom.h"

#include "core/app/FileLocations.h"
#include "core/capture/ColourReadout.h"
#include "core/capture/MagnifierSettings.h"
#include "platform/DisplayQueries.h"
#include "platform/ShortcutKeys.h"
#include "platform/UserFolders.h"
#include "ui/common/CurrentDesktop.h"
#include "ui/common/PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace peerglass {

namespace {

// The window's fixed layout: client size, opening position and the outer size limits.
constexpr int DesignClientWidth = 324;
constexpr int DesignClientHeight = 257;
constexpr QPoint DesignPosition(10, 510);
constexpr QSize MinTrackSize(245, 245);
constexpr QSize MaxTrackSize(800, 550);
const char* const Caption = "Magnifier for Quorvane";

/// The magnifier's settings file: beside the program where that folder is writable, else in the
/// user's settings folder. Looked for only when a screen cast needs it.
std::filesystem::path SettingsFile() {
    const std::filesystem::path executable = qv::ToPath(QCoreApplication::applicationFilePath());
    return qv::ChooseFileLocations(executable, qv::platform::ProgramUserFolders()).SettingsFile;
}

/// The desktop's screen-cast permission, kept in the magnifier's settings file.
qv::platform::TLiveViewPermission SettingsFilePermission() {
    return {[] { return qv::ReadScreenCastToken(SettingsFile()); },
            [](const std::string& token) {
                const std::filesystem::path file = SettingsFile();
                if (qv::ReadScreenCastToken(file) != token) {
                    // Without a writable settings file the desktop simply asks again next time.
                    static_cast<void>(qv::WriteScreenCastToken(file, token));
                }
            }};
}

/// Whether logical and device pixels are the same everywhere, so the display server's answer
/// for the toolkit's pointer is already in device pixels (not where the toolkit draws
/// off-screen or on Wayland, whose pointer is not the desktop's).
bool UnscaledDesktop(const qv::TDesktopLayout& desktop) {
    return qv::DisplayServerAnswers() &&
           std::all_of(desktop.Monitors().begin(), desktop.Monitors().end(),
                       [](const qv::TMonitor& monitor) { return monitor.Scale == 1.0; });
}

/// Under Wayland a window does not know where it is; the toolkit still tells when the pointer
/// enters and leaves it.
bool WindowPlacementUnknown() {
    return qv::ToolkitDisplay().PlacementUnknown;
}

} // namespace

TMagnifierImage::TMagnifierImage(QWidget* parent)
    : QWidget(parent) {
    // Every pixel is painted from the picture: no background fill before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMagnifierImage::SetPresenter(std::unique_ptr<qv::platform::TViewPresenter> presenter) {
    fPresenter = std::move(presenter);
    fPicture = QImage();
}

void TMagnifierImage::DropPresenter() {
    // The picture keeps its pixels in memory of its own.
    fPicture = fPicture.copy();
    fPresenter.reset();
}

QImage& TMagnifierImage::Canvas() {
    const double ratio = devicePixelRatioF();
    const QSize device(qv::ToDeviceExtent(width(), ratio), qv::ToDeviceExtent(height(), ratio));
    if (fPresenter) {
        std::size_t stride = 0;
        std::uint32_t* memory = fPresenter->Picture(device.width(), device.height(), stride);
        if (memory == nullptr) {
            DropPresenter();
        } else if (fPicture.constBits() != reinterpret_cast<const uchar*>(memory) ||
                   fPicture.size() != device) {
            fPicture = QImage(reinterpret_cast<uchar*>(memory), device.width(), device.height(),
                              static_cast<qsizetype>(stride), QImage::Format_RGB32);
            fPicture.setDevicePixelRatio(ratio);
            fPicture.fill(Qt::black);
            fRenewed = true;
        }
    }
    if (fPicture.size() != device || fPicture.devicePixelRatio() != ratio) {
        fPicture = QImage(device, QImage::Format_RGB32);
        fPicture.setDevicePixelRatio(ratio);
        fPicture.fill(Qt::black);
        fRenewed = true;
    }
    return fPicture;
}

void TMagnifierImage::ShowCanvas() {
    if (fPresenter && isVisible() && fMessage.isEmpty()) {
        const double ratio = devicePixelRatioF();
        const QPoint origin = mapTo(window(), QPoint(0, 0));
        if (fPresenter->Present(static_cast<qv::platform::TWindowHandle>(window()->winId()),
                                qv::ToDeviceExtent(origin.x(), ratio),
                                qv::ToDeviceExtent(origin.y(), ratio))) {
            return;
        }
        DropPresenter();
    }
    update();
}

void TMagnifierImage::SetMessage(const QString& text) {
    if (fMessage != text) {
        fMessage = text;
        update();
    }
}

void TMagnifierImage::paintEvent(QPaintEvent* /*event*/) {
    // The toolkit paints over what the presenter put (exposed, moved to another screen): the
    // next refresh puts the view again even when the block has not changed.
    fRenewed = true;
    QPainter painter(this);
    if (!fMessage.isEmpty()) {
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().windowText().color());
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                         fMessage);
        return;
    }
    if (fPicture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(0, 0, fPicture);
}

TForm1::TForm1(std::unique_ptr<qv::platform::TScreenGrabber> grabber, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , Image1(new TMagnifierImage(this))
    , Panel1(new QFrame(this))
    , GroupBox1(new QGroupBox(QStringLiteral(" Zoom factor "), Panel1))
    , Slider(new qv::TThinTrackBar(GroupBox1))
    , Label1(new QLabel(QStringLiteral("2 x"), GroupBox1))
    , Button1(new QPushButton(QStringLiteral("Exit"), Panel1))
    , PanelCredits(new QFrame(Panel1))
    , Timer1(new QTimer(this))
    , ReadoutTimer(new QTimer(this))
    , fGrabber(grabber ? std::move(grabber)
                       : qv::platform::CreateLiveViewGrabber(SettingsFilePermission()))
    , fPlacementUnknown(WindowPlacementUnknown()) {
    setObjectName(QStringLiteral("TForm1"));
    // Qt lets tool windows close without ending the program; this one is the program.
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowTitle(QString::fromLatin1(Caption));
    resize(DesignClientWidth, DesignClientHeight);
    move(DesignPosition);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    // Where it can (X11 by shared memory), the view goes straight into the window, without a
    // paint pass.
    if (qv::ToolkitDisplay().PresentsViews) {
        Image1->SetPresenter(qv::platform::CreateViewPresenter());
    }
    BuildPanel();

    Slider->SetMin(qv::MagnifierMinPosition);
    Slider->SetMax(qv::MagnifierMaxPosition);
    Slider->SetPageSize(1);
    Slider->SetPosition(1);
    connect(Slider, &QAbstractSlider::valueChanged, this, [this] { SliderChange(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // The monitors are asked again after any change of screens.
    const auto stale = [this] { fDesktop.reset(); };
    const auto watch = [this, stale](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, stale);
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, stale);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [stale, watch](QScreen* screen) {
        watch(screen);
        stale();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, stale);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, stale);

    Timer1->setInterval(25);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    ReadoutTimer->setSingleShot(true);
    ReadoutTimer->setInterval(ReadoutShownMs);
    connect(ReadoutTimer, &QTimer::timeout, this,
            [this] { setWindowTitle(QString::fromLatin1(Caption)); });
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::BuildPanel() {
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    GroupBox1->setGeometry(8, 6, 308, 92);
    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->setGeometry(14, 26, 280, 24);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(14, 56, 280, 22);
    QFont big = Label1->font();
    big.setBold(true);
    Label1->setFont(big);

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(241, 106, 75, 27);

    PanelCredits->setObjectName(QStringLiteral("PanelCredits"));
    PanelCredits->setFrameShape(QFrame::Panel);
    PanelCredits->setFrameShadow(QFrame::Sunken);
    PanelCredits->setGeometry(8, 142, 308, 58);
    auto* heading = new QLabel(QStringLiteral("Credits :"), PanelCredits);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* line =
        new QLabel(QStringLiteral("Inspired by an earlier screen magnifier that showed the way."),
                   PanelCredits);
    line->setWordWrap(true);
    auto* layout = new QVBoxLayout(PanelCredits);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(heading);
    layout->addWidget(line);
}

void TForm1::Timer1Timer() {
    if (isMinimized()) {
        return;
    }
    // While the view shows a block, the pointer is read in the same exchange with the display
    // server that grabs that block again: as long as the block stays, a tick waits once.
    qv::platform::TLentPixels guessed;
    qv::TDesktopPoint device;
    QPoint pointer;
    if (fGuess && fGrabber && Image1->isVisible() && Unscaled() &&
        fGrabber->GrabLendingWithPointer(
            {fGuess->Left, fGuess->Top, fGuess->Width(), fGuess->Height()}, guessed, device)) {
        ++fGrabCount;
        pointer = {device.X, device.Y};
    } else {
        guessed = {};
        pointer = PointerNow();
    }
    if (PointerOverWindow(pointer)) {
        if (!Panel1->isVisible()) {
            Panel1->setVisible(true);
        }
        if (Image1->isVisible()) {
            Image1->setVisible(false);
        }
        return;
    }
    if (Panel1->isVisible()) {
        Panel1->setVisible(false);
    }
    if (!Image1->isVisible()) {
        Image1->setVisible(true);
        fShown.Forget();
    }
    // Pending window messages are handled as soon as this returns to the event loop.
    Magnify(pointer, guessed);
}

QPoint TForm1::PointerNow() {
    // One question to the display server per tick serves both the window test and the block;
    // asked on the platform layer's own connection, it does not wake the toolkit's event thread.
    if (Unscaled()) {
        if (const auto device = qv::platform::DevicePointer()) {
            return {device->X, device->Y};
        }
    }
    return QCursor::pos();
}

bool TForm1::PointerOverWindow(QPoint pointer) const {
    if (fPlacementUnknown) {
        return underMouse();
    }
    const QRect outer = frameGeometry();
    const qv::TMagnifierRect window{outer.left(), outer.top(), outer.left() + outer.width(),
                                    outer.top() + outer.height()};
    return qv::MagnifierPointerOverWindow(pointer.x(), pointer.y(), window);
}

const qv::TDesktopLayout& TForm1::Desktop() {
    if (!fDesktop) {
        fDesktop = qv::CurrentDesktop();
        fUnscaled = UnscaledDesktop(*fDesktop);
    }
    return *fDesktop;
}

bool TForm1::Unscaled() {
    Desktop();
    return fUnscaled;
}

qv::TDesktopPoint TForm1::DevicePointer(QPoint logicalPointer) {
    const qv::TDesktopLayout& desktop = Desktop();
    // A screen cast knows where the pointer is even where the display server will not say.
    const std::optional<qv::TDesktopPoint> cast = fGrabber ? fGrabber->Pointer() : std::nullopt;
    return cast        ? qv::TDesktopPoint{cast->X, cast->Y}
           : fUnscaled ? qv::TDesktopPoint{logicalPointer.x(), logicalPointer.y()}
                       : qv::DevicePointerPosition(desktop);
}

QString TForm1::CopyColourUnderPointer() {
    if (!fGrabber) {
        return {};
    }
    const qv::TDesktopPoint pointer = DevicePointer(PointerNow());
    qv::TBitmap pixel;
    if (!fGrabber->Grab({pointer.X, pointer.Y, 1, 1}, pixel) || pixel.Width() != 1) {
        return {};
    }
    // This grab may reuse the memory the view's last block was lent from: the next refresh
    // grabs and draws its block afresh.
    fGuess.reset();
    fShown.Forget();
    const std::uint8_t* bgr = pixel.ScanLine(0);
    const qv::TPixelColour colour{bgr[2], bgr[1], bgr[0]};
    QString text = QString::fromStdString(qv::HexColourText(colour));
    QGuiApplication::clipboard()->setText(text);
    setWindowTitle(QString::fromStdString(qv::ColourReadoutCaption(Caption, colour)));
    ReadoutTimer->start();
    return text;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // The letter by its physical key, as the main window's shortcuts go, whatever the layout.
    const char letter =
        qv::platform::ShortcutLetter(event->nativeScanCode(), event->nativeVirtualKey());
    const bool c = letter != 0 ? letter == 'C' : event->key() == Qt::Key_C;
    if (c && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        CopyColourUnderPointer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::Magnify(QPoint logicalPointer, const qv::platform::TLentPixels& guessed) {
    // Everything in device pixels: the pointer, the view's size and the block, so the zoom
    // factor holds on scaled screens and each screen pixel becomes 2p x 2p view pixels.
    QImage& canvas = Image1->Canvas();
    if (Image1->TakeCanvasRenewed()) {
        fShown.Forget(); // the view it showed went with the old canvas
    }
    const int w = canvas.width();
    const int h = canvas.height();
    const qv::TMagnifierHalfSize half = qv::MagnifierHalfSize(w, h, Slider->Position());
    const qv::TDesktopLayout& desktop = Desktop();
    const qv::TDesktopPoint pointer = DevicePointer(logicalPointer);
    const qv::TMagnifierRect s =
        qv::MagnifierSourceRect(pointer.X, pointer.Y, half, qv::MagnifierBounds(desktop, pointer));
    if (s.Width() <= 0 || s.Height() <= 0 || w <= 0 || h <= 0 || !fGrabber) {
        return;
    }
    // Only the source block is read: a few kilobytes per tick, into the same memory each time,
    // and where the server's pixels suit, enlarged from there without a conversion.
    qv::platform::TLentPixels lent;
    if (guessed.Pixels != nullptr && fGuess == s) {
        lent = guessed;
    } else {
        ++fGrabCount;
        if (!fGrabber->GrabLending({s.Left, s.Top, s.Width(), s.Height()}, fGrab, lent)) {
            // Never a silently black view: say why there is none (waiting for the desktop's
            // answer, or what to install or allow).
            fGuess.reset();
            fShown.Forget();
            Image1->SetMessage(QString::fromStdString(fGrabber->Problem()));
            return;
        }
    }
    fGuess = lent.Pixels != nullptr ? std::optional(s) : std::nullopt;
    Image1->SetMessage({});
    auto* target = reinterpret_cast<std::uint32_t*>(canvas.bits());
    const auto targetStride = static_cast<std::size_t>(canvas.bytesPerLine());
    if (lent.Pixels == nullptr) {
        fShown.Forget();
        fEnlarger.Enlarge(fGrab, target, targetStride, w, h);
    } else if (fShown.SameAsShown(s, lent.Pixels, lent.Stride, w, h)) {
        return; // the view already shows exactly this
    } else {
        fEnlarger.Enlarge(lent.Pixels, lent.Stride, s.Width(), s.Height(), target, targetStride, w,
                          h);
    }
    Image1->ShowCanvas();
}

void TForm1::SliderChange() {
    Label1->setText(QString::fromStdString(qv::MagnifierZoomLabel(Slider->Position())));
}

void TForm1::WMGetMinMaxInfo() {
    // Qt limits the client area; these limits are meant for the outer window, frame included.
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(MinTrackSize - frame);
    setMaximumSize(MaxTrackSize - frame);
}

void TForm1::Button1Click() {
    close();
}

void TForm1::FormDestroy() {
    Timer1->stop();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Image1->setGeometry(rect());
    Panel1->setGeometry(rect());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    WMGetMinMaxInfo();
    // The view is put straight into the window, so the window's own exposures (a part uncovered,
    // the window grown on a screen of another scale) must reach the view; the filter's owner is
    // the same each time, so installing it again is harmless.
    if (QWindow* handle = windowHandle()) {
        handle->installEventFilter(this);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Resize)) {
        Image1->WindowRepainted();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace peerglass
