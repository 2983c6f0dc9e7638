#include "ui/filters/UOilPainting.h"

#include "core/effects/UImageEffects.h"
#include "ui/common/BindHandler.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/Place.h"
#include "ui/common/ProgramFont.h"
#include "ui/common/TImageView.h"
#include "ui/common/WindowPlacement.h"
#include "ui/widgets/TLinkLabel.h"
#include "ui/widgets/TRangeSpinEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>

#include <memory>

namespace qv {

namespace {

const char* const DonatePage = "https://quorvane.example/donate";
const char* const ProgressLabel = "Applying the effect...";

constexpr int ClientWidth = 785;
constexpr int ClientHeight = 513;
constexpr int StripHeight = 41;
constexpr int ImageLeft = 135;
constexpr int ImageTop = 8;

QPushButton* PlaceButton(QWidget* parent, const char* caption, int left, int top, int width = 83,
                         int height = 22) {
    return Place<QPushButton>(parent, left, top, width, height, QString::fromLatin1(caption));
}

QGroupBox* PlaceGroup(QWidget* parent, const char* caption, int top) {
    return Place<QGroupBox>(parent, 8, top, 113, 80, QString::fromLatin1(caption));
}

} // namespace

TFormOilPainting::TFormOilPainting(IUiServices& services, TReplaceCurrentImage replaceCurrentImage,
                                   QWidget* parent)
    : QDialog(parent)
    , fServices(services)
    , fReplaceCurrentImage(std::move(replaceCurrentImage)) {
    // clang-format off
    ImageWork1.SetFilterName("Smooth Cone");
    ImageWork2.SetFilterName("Smooth Pyramidal");
    ImageWork3.SetFilterName("Emboss Color");
    ImageWork4.SetFilterName("Sobel Edge");
    ImageWork5.SetFilterName("Laplacian");
    ImageWork6.SetFilterName("Emboss");
    // clang-format on
    BuildControls();
    BindHandlers();
}

TFormOilPainting::~TFormOilPainting() {
    // The view reads the working image, which goes before the view does.
    ImageOilPainting->SetPicture(QImage());
}

// Qt paints every widget double-buffered already, so nothing has to switch it on.
void TFormOilPainting::BuildControls() {
    setWindowTitle(QStringLiteral("Oil Painting Lab"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(ProgramFont()); // Tahoma 8 pt: 11 pixels at 96 dots per inch
    setFixedSize(ClientWidth, ClientHeight);
    CentreOnScreenOf(*this, parentWidget());

    GroupBox1 = PlaceGroup(this, " Blur ", 8);
    ButtonSmoothConeBlur = PlaceButton(GroupBox1, "Smooth Cone", 15, 20);
    ButtonPyramidalBlur = PlaceButton(GroupBox1, "Pyramidal", 15, 48);
    GroupBox3 = PlaceGroup(this, " Emboss ", 94);
    ButtonEmboss = PlaceButton(GroupBox3, "Emboss", 15, 20);
    ButtonColorEmboss = PlaceButton(GroupBox3, "Color Emboss", 15, 48);
    GroupBox4 = PlaceGroup(this, " Edge Detection ", 180);
    ButtonLaplacian = PlaceButton(GroupBox4, "Laplacian", 15, 20);
    ButtonSobelEdge = PlaceButton(GroupBox4, "Sobel Edge", 15, 48);
    GroupBox2 = PlaceGroup(this, " Posterize ", 266);
    Label2 = Place<QLabel>(GroupBox2, 17, 23, 40, 16, QStringLiteral("Amount"));
    Label2->adjustSize(); // faces wider than Tahoma still show the whole word
    // A typed amount is pulled to the nearest of 10..75 when read, as the settings dialog does.
    SpinEdit2 = new TRangeSpinEdit(10, 75, GroupBox2);
    SpinEdit2->setGeometry(60, 20, 42, 22);
    SpinEdit2->setValue(30);
    ButtonPoster = PlaceButton(GroupBox2, "Apply Effect", 15, 48);

    ButtonOrgImg = PlaceButton(this, "Orginal Image", 23, 359);
    ButtonOrgImg->hide();

    auto* link = Place<TLinkLabel>(this, 8, 424, 113, 22);
    BindHandler(link, &TLinkLabel::Clicked, this, &TFormOilPainting::Label1Click, fServices);
    Label1 = link;
    Label1->setText(QStringLiteral("Send Donation"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont linkFont = ProgramFont(13); // 10 pt
    linkFont.setUnderline(true);
    Label1->setFont(linkFont);
    QPalette linkPalette = Label1->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    Label1->setPalette(linkPalette);

    // The working image sits at its fixed place, at its own size; a larger one scrolls.
    ScrollBoxImage = Place<QScrollArea>(this, ImageLeft, ImageTop, ClientWidth - ImageLeft - 8,
                                        ClientHeight - StripHeight - ImageTop - 8);
    ScrollBoxImage->setFrameShape(QFrame::NoFrame);
    ScrollBoxImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageOilPainting = new TImageView;
    ScrollBoxImage->setWidget(ImageOilPainting);

    Panel1 = Place<QWidget>(this, 0, ClientHeight - StripHeight, ClientWidth, StripHeight);
    BitBtn1 = PlaceButton(Panel1, "OK", 8, 8, 75, 25);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setDefault(true);
    Button1 = PlaceButton(Panel1, "M1+", 104, 8, 75, 25);
    Button2 = PlaceButton(Panel1, "M2+", 185, 8, 75, 25);
    Button3 = PlaceButton(Panel1, "M3+", 266, 8, 75, 25);
    BitBtn2 = PlaceButton(Panel1, "Cancel", 702, 8, 75, 25);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
}

void TFormOilPainting::BindHandlers() {
    auto bind = [this](QPushButton* button, void (TFormOilPainting::*handler)()) {
        BindHandler(button, &QPushButton::clicked, this, handler, fServices);
    };
    bind(ButtonSmoothConeBlur, &TFormOilPainting::ButtonSmoothConeBlurClick);
    bind(ButtonPyramidalBlur, &TFormOilPainting::ButtonPyramidalBlurClick);
    bind(ButtonEmboss, &TFormOilPainting::ButtonEmbossClick);
    bind(ButtonColorEmboss, &TFormOilPainting::ButtonColorEmbossClick);
    bind(ButtonLaplacian, &TFormOilPainting::ButtonLaplacianClick);
    bind(ButtonSobelEdge, &TFormOilPainting::ButtonSobelEdgeClick);
    bind(ButtonPoster, &TFormOilPainting::ButtonPosterClick);
    bind(Button1, &TFormOilPainting::Button1Click);
    bind(Button2, &TFormOilPainting::Button2Click);
    bind(Button3, &TFormOilPainting::Button3Click);
    bind(ButtonOrgImg, &TFormOilPainting::ButtonOrgImgClick);
    bind(BitBtn1, &TFormOilPainting::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormOilPainting::SetOpeningImage(const TBitmap& image) {
    SetWorkingImage(image);
    ImageAlpha = image;
}

const std::optional<TBitmap>& TFormOilPainting::Memory(int index) const {
    switch (index) {
    case 1:
        return ImageMem1;
    case 2:
        return ImageMem2;
    default:
        return ImageMem3;
    }
}

void TFormOilPainting::SetWorkingImage(TBitmap image) {
    fWorking = std::move(image);
    ImageOilPainting->SetPicture(fWorking);
}

void TFormOilPainting::ShowOrgImg() {
    if (ButtonOrgImg->isHidden()) {
        ButtonOrgImg->show();
    }
}

void TFormOilPainting::ApplyWork(TImageWork& work) {
    ShowOrgImg();
    // The lab's filters only read their picture and write a new one, so the working image is read
    // where it lies: a cancelled run leaves it untouched, and no copy is taken first.
    const auto progress = fServices.StartProgress(this, QString::fromLatin1(ProgressLabel));
    bool succeeded = false;
    work.OnProgress = progress->Hook();
    try {
        // A failed run (an empty picture) leaves the component's previous output, which is
        // copied all the same.
        succeeded = work.ApplyFilter(&fWorking);
    } catch (const EAborted&) {
        work.OnProgress = nullptr;
        return; // stopped by the user: the working image stays as it was
    } catch (...) {
        work.OnProgress = nullptr;
        throw;
    }
    work.OnProgress = nullptr;
    // A new result is moved out of the component; a failed run's older output is copied.
    SetWorkingImage(succeeded ? work.TakeOutput() : work.Output());
}

// clang-format off
void TFormOilPainting::ButtonSmoothConeBlurClick() { ApplyWork(ImageWork1); }
void TFormOilPainting::ButtonPyramidalBlurClick()  { ApplyWork(ImageWork2); }
void TFormOilPainting::ButtonEmbossClick()         { ApplyWork(ImageWork6); }
void TFormOilPainting::ButtonColorEmbossClick()    { ApplyWork(ImageWork3); }
void TFormOilPainting::ButtonLaplacianClick()      { ApplyWork(ImageWork5); }
void TFormOilPainting::ButtonSobelEdgeClick()      { ApplyWork(ImageWork4); }
// clang-format on

void TFormOilPainting::ButtonPosterClick() {
    ShowOrgImg();
    SpinEdit2->interpretText();
    TBitmap picture = fWorking;
    const auto progress = fServices.StartProgress(this, QString::fromLatin1(ProgressLabel));
    try {
        Posterize(picture, SpinEdit2->value(), progress->Hook());
    } catch (const EAborted&) {
        return; // stopped by the user: the working image stays as it was
    }
    SetWorkingImage(std::move(picture));
}

void TFormOilPainting::MemoryClick(std::optional<TBitmap>& memory, QPushButton* button) {
    if (memory) {
        SetWorkingImage(*memory);
    } else {
        // A memory is filled once; from then on its button only restores.
        memory = fWorking;
        button->setText(QStringLiteral("Restore"));
    }
    ShowOrgImg();
}

void TFormOilPainting::Button1Click() {
    MemoryClick(ImageMem1, Button1);
}

void TFormOilPainting::Button2Click() {
    MemoryClick(ImageMem2, Button2);
}

void TFormOilPainting::Button3Click() {
    MemoryClick(ImageMem3, Button3);
}

void TFormOilPainting::ButtonOrgImgClick() {
    ButtonOrgImg->hide();
    SetWorkingImage(ImageAlpha);
}

void TFormOilPainting::BitBtn1Click() {
    TBitmap result = fWorking;
    result.SetPixelFormat(pf24bit);
    fWorking = result;
    if (fReplaceCurrentImage) {
        fReplaceCurrentImage(std::move(result));
    }
    // Closed only once the result has been handed over: a failure keeps the lab and its work.
    accept();
}

void TFormOilPainting::Label1Click() {
    fServices.OpenAddress(QString::fromLatin1(DonatePage));
}

} // namespace qv
