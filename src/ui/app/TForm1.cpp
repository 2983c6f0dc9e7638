// The main window: construction, layout states and closing.
#include "ui/app/TForm1.h"

#include "core/app/Placeholder.h"
#include "core/capture/CaptureRequest.h"
#include "core/effects/EffectList.h"
#include "platform/WindowChrome.h"
#include "ui/capture/TPinWindow.h"
#include "ui/common/BindHandler.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/Place.h"
#include "ui/common/ProgramFont.h"
#include "ui/common/TImageView.h"
#include "ui/widgets/TAlignEdit.h"
#include "ui/widgets/TColorOnFocusEdit.h"
#include "ui/widgets/TColorPalette.h"
#include "ui/widgets/TLinkLabel.h"
#include "ui/widgets/TRangeSpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolButton>

#include <string>
#include <vector>

namespace qv {

namespace {

// Left edge of the start panel when it stands flush with the right side of the full window.
// BuildStartPanel places it there and ApplyLayout moves it between here and 0.
constexpr int StartPanelLeftWhenFull =
    TMainWindowLayout::FullClientWidth - TMainWindowLayout::StartPanelWidth;

// Returns a copy of the widget's palette with only the background role changed, so text and button
// colours stay as they were. The grey shows only on a widget that fills its own background, which
// is why both callers switch on setAutoFillBackground first.
QPalette GreyPalette(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(201, 201, 201));
    return palette;
}

} // namespace

// The order of the calls in the body matters: the Build methods create the widgets, BindHandlers
// connects them and so needs them all to exist, and FormCreate comes last because it loads the
// settings into them and lays them out. The document starts with the placeholder picture, so the
// image view has something to show before the first capture.
TForm1::TForm1(const TForm1Options& options, IUiServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , fServices(services)
    , fExecutable(options.Executable)
    , fUserFolders(options.UserFolders)
    , fDocument(MakePlaceholderPicture()) {
    setObjectName(QStringLiteral("Form1"));
    setFont(ProgramFont());
    // This full size holds only until FormCreate collapses the layout; ApplyLayout then fixes the
    // size again from fLayout.
    setFixedSize(TMainWindowLayout::FullClientWidth, TMainWindowLayout::ClientHeight);
    move(4, 4);
    setAcceptDrops(true);
    BuildStartPanel();
    BuildImagePanel();
    BuildControlPanel();
    BuildPopupMenu();
    BindHandlers();
    FormCreate();
}

// Members such as fDocument are destroyed before the base class deletes the child widgets, so
// whatever a child borrows from a member has to be let go in this body.
TForm1::~TForm1() {
    // Taken off first: the application object outlives the window, and events sent during the
    // teardown must not reach a half-destroyed filter.
    qApp->removeEventFilter(this);
    // The view reads the document's picture, which goes before the view does.
    Image1->SetPicture(QImage());
    // Pins use this window's services; they go with it.
    qDeleteAll(Pins());
}

// Brings the built window into its starting state: settings loaded, effect rows labelled, layout
// collapsed, and then one refresh that puts all of it on the screen.
void TForm1::FormCreate() {
    // No pseudo-random generator is seeded: the salt of hidden files comes from the operating
    // system's cryptographic source.
    // "Iconify" joins the system menu where the system menu is ours (Windows); elsewhere it is
    // offered as Ctrl+I and in the window's own context menu (contextMenuEvent).
    platform::AppendIconifyToSystemMenu(static_cast<platform::TWindowHandle>(winId()));
    // Called directly because no click has happened yet. The box starts unchecked, so this hides
    // the palette and the transparency controls and leaves the picture in their place.
    CheckBoxGlassClick();
    // The settings go beside the executable when its folder is writable, else into the user's
    // folder. They load before anything that shows them (the hosting caption, the amounts in
    // the effect rows).
    fLocations = ChooseFileLocations(fExecutable, fUserFolders);
    // Both loads read from SettingsSource, while SaveSettingsAtClose writes to SettingsFile. The
    // two are separate fields of the chosen locations, so do not assume that they name the same
    // file.
    fSettings = LoadSettings(fLocations.SettingsSource);
    fExtras = LoadExtraSettings(fLocations.SettingsSource);
    LabelHosting->setText(QString::fromStdString(fSettings.URL_name));
    fProgramFolder = fExecutable.parent_path();
    RelabelEffectList();
    fClearCounter = 0;
    PageControl1->setCurrentWidget(TabSheetGeneral);
    // The window starts collapsed to the start panel; the commands that need the rest expand it.
    fLayout.Collapse();
    // Until this call the collapse exists only in fLayout; the widgets still have the full size
    // given by the constructor.
    RefreshFromState();
    // The warning comes last, over the finished window, and only when no folder takes the
    // settings.
    fFolderWritable = fLocations.SettingsWritable;
    // The same flag later makes SaveSettingsAtClose return at once, so a user who has seen this
    // warning gets no second message about saving at the close.
    if (!fFolderWritable) {
        fServices.ShowMessage(
            this, TMessageKind::Warning,
            QStringLiteral(
                "Quorvane has determined that the installation directory is not writable.\r\n"
                "You do not have permission to write to the directory or the directory is "
                "read-only.\r\nConfiguration settings will not be saved."));
    }
}

// Builds the panel that is left when the window is collapsed. Positions are relative to Panel1, so
// moving the panel in ApplyLayout carries its contents along. ImageColor and ColorPalette1 share
// the corner at 8, 8 on purpose: CheckBoxGlassClick shows one and hides the other.
void TForm1::BuildStartPanel() {
    Panel1 = Place<QWidget>(this, StartPanelLeftWhenFull, 0, TMainWindowLayout::StartPanelWidth,
                            TMainWindowLayout::ClientHeight);
    ImageColor = Place<QLabel>(Panel1, 8, 8, 135, 118);
    // Scaled to cover the whole label, with the excess clipped: a 400 x 200 picture would become
    // 236 x 118 for the 135 x 118 frame.
    ImageColor->setPixmap(
        QPixmap::fromImage(BitmapToQImage(MakePlaceholderPicture()))
            .scaled(135, 118, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    ImageColor->setFrameShape(QFrame::Panel);
    ImageColor->setFrameShadow(QFrame::Sunken);
    ColorPalette1 = Place<TColorPalette>(Panel1, 8, 8, 135, 80);
    LabelTransparency = Place<QLabel>(Panel1, 8, 96, 76, 18, QStringLiteral("Transparency"));
    SpinEdit1 = Place<QSpinBox>(Panel1, 86, 94, 57, 22);
    SpinEdit1->setRange(10, 99);
    SpinEdit1->setValue(85);
    CheckBoxGlass = Place<QCheckBox>(Panel1, 10, 134, 133, 18, QStringLiteral("Stained glass"));
    CheckBoxMin = Place<QCheckBox>(Panel1, 10, 156, 133, 18, QStringLiteral("Minimize on Start"));
    CheckBoxMin->setChecked(true);

    IconPanel = Place<QWidget>(Panel1, 15, 188, 121, 19);
    IconPanel->setAutoFillBackground(true);
    IconPanel->setPalette(GreyPalette(IconPanel));
    QToolButton** iconButtons[] = {&SB3232, &SB4040, &SB4848, &SB6464};
    const char* iconNames[] = {"SB3232", "SB4040", "SB4848", "SB6464"};
    // The arrays hold the addresses of the member pointers, so each pass fills in one field. With
    // a step of 29 the buttons start at 5, 34, 63 and 92, and the last one ends at 115 inside the
    // 121-pixel panel. Both arrays must keep the same order, as the index pairs each button with
    // its object name.
    for (int i = 0; i < 4; ++i) {
        *iconButtons[i] = Place<QToolButton>(IconPanel, 5 + 29 * i, 4, 23, 10);
        (*iconButtons[i])->setObjectName(QString::fromLatin1(iconNames[i]));
        (*iconButtons[i])->setAutoRaise(false);
        (*iconButtons[i])->setFocusPolicy(Qt::NoFocus);
    }
    LabelBlockSize = Place<QLabel>(Panel1, 8, 214, 135, 16, QStringLiteral("Initial Block Size"));
    LabelBlockSize->setAlignment(Qt::AlignCenter);
    auto* labelH = Place<QLabel>(Panel1, 16, 256, 56, 14);
    labelH->setText(QStringLiteral("Height"));
    labelH->setAlignment(Qt::AlignCenter);
    auto* labelW = Place<QLabel>(Panel1, 80, 256, 56, 14);
    labelW->setText(QStringLiteral("Width"));
    labelW->setAlignment(Qt::AlignCenter);
    AlignEditH = Place<TAlignEdit>(Panel1, 16, 234, 56, 21);
    AlignEditW = Place<TAlignEdit>(Panel1, 80, 234, 56, 21);
    // Digits only and at most four of them, so a typed size is at most 9999. The field can still
    // be empty or hold 0, which code that reads it has to expect.
    for (auto* edit : {AlignEditH, AlignEditW}) {
        edit->setMaxLength(4);
        edit->SetDigitsOnly(true);
    }
    AlignEditH->setObjectName(QStringLiteral("AlignEditH"));
    AlignEditW->setObjectName(QStringLiteral("AlignEditW"));
    AlignEditH->setText(QStringLiteral("210"));
    AlignEditW->setText(QStringLiteral("200"));
    ButtonGo = Place<QPushButton>(Panel1, 20, 290, 111, 32, QStringLiteral("- Start -"));
    ButtonGo->setFont(SansFont(QStringLiteral("Tahoma"), 12, true));
    // Below "- Start -": seconds before the sniper's first photograph (0, no delay, as designed).
    LabelDelay = Place<QLabel>(Panel1, 8, 334, 76, 18, QStringLiteral("Delay (s)"));
    SpinEditDelay = Place<QSpinBox>(Panel1, 86, 332, 57, 22);
    SpinEditDelay->setObjectName(QStringLiteral("SpinEditDelay"));
    // The upper limit is the same constant that the usage text of --delay prints, so the window
    // and the command line offer the same range.
    SpinEditDelay->setRange(0, MaxCaptureDelay);
    SpinEditDelay->setValue(0);
    SpinEditDelay->setToolTip(
        QStringLiteral("Seconds before the sniper's first photograph and the tray's captures."));
    // Whether this button shows is decided by fLayout and applied in ApplyLayout, not here.
    ButtonOpenFull = Place<QPushButton>(Panel1, 112, 440, 31, 21, QStringLiteral("\u00BB"));
    ButtonOpenFull->setToolTip(QStringLiteral("Show the full window"));
}

// Builds the panel with the picture and the effects box over it. The contracted width and effects
// position are only starting values; ApplyLayout sets both from fLayout on every refresh.
void TForm1::BuildImagePanel() {
    Panel2 = Place<QWidget>(this, 157, 6, TMainWindowLayout::ContractedImageWidth, 457);
    Panel2->setAutoFillBackground(true);
    Panel2->setPalette(GreyPalette(Panel2));
    Image1 = new TImageView(Panel2);
    Image1->move(0, 0);
    Image1->setToolTip(QString::fromStdString(fDocument.Hint()));
    // Hidden at first; RefreshFromState shows it whenever the document says that there is an
    // original to return to.
    ButtonOriginal = Place<QPushButton>(Panel2, 6, 430, 100, 22, QStringLiteral("Original Image"));
    ButtonOriginal->hide();

    Panel3 = Place<QWidget>(Panel2, TMainWindowLayout::ContractedEffectsLeft, 348, 122, 104);
    Panel3->setAutoFillBackground(true);
    auto* heading = Place<QLabel>(Panel3, 0, 3, 122, 16);
    heading->setText(QStringLiteral("Image Effects"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(SansFont(QStringLiteral("Tahoma"), 11, true));
    ImgEffectComboBox = Place<QComboBox>(Panel3, 4, 22, 114, 22);
    // Rows are added in the order of EffectEntries, so a row's index in the box is also its index
    // in that table. RelabelEffectList relies on this, so the box must not be sorted or given
    // extra rows.
    for (const TEffectEntry& entry : EffectEntries()) {
        ImgEffectComboBox->addItem(
            QString::fromLatin1(entry.Label.data(), static_cast<qsizetype>(entry.Label.size())));
    }
    // Lets the open list show all the effects without scrolling.
    ImgEffectComboBox->setMaxVisibleItems(kEffectCount);
    // Qt selects the first row by itself when items are added to an empty box; -1 clears that, so
    // no effect counts as chosen until the user picks one.
    ImgEffectComboBox->setCurrentIndex(-1);
    ButtonEffect = Place<QPushButton>(Panel3, 4, 48, 114, 24, QStringLiteral("Apply Effect"));
    ButtonConfigImgE = Place<QPushButton>(Panel3, 4, 76, 114, 24, QStringLiteral("Configure..."));
}

// Builds the tools panel at the left edge. It has the width of the start panel and covers the
// place that panel takes in the collapsed window, so ApplyLayout decides from fLayout which of
// them is visible.
void TForm1::BuildControlPanel() {
    PanelControl = Place<QWidget>(this, 0, 0, TMainWindowLayout::StartPanelWidth,
                                  TMainWindowLayout::ClientHeight);
    ButtonInfo = Place<QPushButton>(PanelControl, 8, 8, 105, 25, QStringLiteral("Information..."));
    SpeedButtonEG = Place<QToolButton>(PanelControl, 118, 8, 25, 25, QStringLiteral("EG"));
    SpeedButtonEG->setToolTip(QStringLiteral("Show examples of image effects."));

    PageControl1 = Place<QTabWidget>(PanelControl, 4, 40, 143, 234);
    // The pages are created without a parent; addTab below hands them to the tab widget, which
    // then owns them.
    TabSheetGeneral = new QWidget;
    TabSheetMore = new QWidget;
    PageControl1->addTab(TabSheetGeneral, QStringLiteral("General"));
    PageControl1->addTab(TabSheetMore, QStringLiteral("More"));

    ButtonSave = Place<QPushButton>(TabSheetGeneral, 6, 6, 125, 25, QStringLiteral("&Save..."));
    ButtonClipB = Place<QPushButton>(TabSheetGeneral, 6, 35, 125, 25, QStringLiteral("Copy   "));
    ButtonPrint =
        Place<QPushButton>(TabSheetGeneral, 6, 64, 125, 25, QStringLiteral("Edit or Print"));
    ButtonPrint->setToolTip(QStringLiteral("Open default bmp viewer."));
    Memo1 = Place<QPlainTextEdit>(TabSheetGeneral, 6, 94, 125, 80);
    Memo1->setToolTip(QStringLiteral("Enter notes here."));
    ButtonClear = Place<QPushButton>(TabSheetGeneral, 6, 177, 26, 22);
    ButtonClear->setToolTip(QStringLiteral("Clear Memo"));
    // Without focus of its own, the button leaves the keyboard focus where it was when it is
    // clicked, for instance in the memo.
    ButtonClear->setFocusPolicy(Qt::NoFocus);
    ButtonClear->setFont(SansFont(QStringLiteral("DejaVu Sans"), 16));
    ButtonClear->setText(QString(QChar(0x2663))); // club, the first of the four card suits

    ButtonExpCon = Place<QPushButton>(TabSheetMore, 6, 6, 125, 25, QStringLiteral("Expand Canvas"));
    ButtonOilP =
        Place<QPushButton>(TabSheetMore, 6, 35, 125, 25, QStringLiteral("Oil Painting Lab"));
    GroupBoxSteg =
        Place<QGroupBox>(TabSheetMore, 3, 64, 131, 138, QStringLiteral(" Steganography "));
    EditEncode = Place<TColorOnFocusEdit>(GroupBoxSteg, 6, 18, 94, 21);
    EditEncode->setToolTip(QStringLiteral("Public Key"));
    EditEncode->setPlaceholderText(QStringLiteral("Public Key"));
    ButtonShowPrivate = Place<QToolButton>(GroupBoxSteg, 103, 18, 22, 21, QStringLiteral("\u2192"));
    ButtonShowPrivate->setToolTip(
        QStringLiteral("Show the private key that decodes this public key"));
    // Typed text is pulled into 1..8 when read; text that is not a number counts as 1.
    SpinEditBits = new TRangeSpinEdit(1, 8, GroupBoxSteg);
    SpinEditBits->setGeometry(6, 44, 44, 22);
    SpinEditBits->setValue(1);
    SpinEditBits->setToolTip(QStringLiteral("Bits per Channel"));
    ButtonEncode = Place<QPushButton>(GroupBoxSteg, 54, 43, 71, 24, QStringLiteral("Encode"));
    EditDecode = Place<TColorOnFocusEdit>(GroupBoxSteg, 6, 80, 119, 21);
    EditDecode->setToolTip(QStringLiteral("Private Key"));
    EditDecode->setPlaceholderText(QStringLiteral("Private Key"));
    ButtonDecode = Place<QPushButton>(GroupBoxSteg, 54, 106, 71, 24, QStringLiteral("Decode"));

    ButtonHelp = Place<QPushButton>(PanelControl, 8, 280, 65, 25, QStringLiteral("Help..."));
    ButtonAbout = Place<QPushButton>(PanelControl, 78, 280, 65, 25, QStringLiteral("&About..."));
    GroupBoxHosting =
        Place<QGroupBox>(PanelControl, 4, 310, 143, 66, QStringLiteral(" Image Hosting "));
    // Bound here instead of in BindHandlers, through the local pointer, because the Clicked signal
    // belongs to TLinkLabel. FormCreate replaces the empty text with the hosting name from the
    // settings.
    auto* link = Place<TLinkLabel>(GroupBoxHosting, 8, 18, 127, 16);
    BindHandler(link, &TLinkLabel::Clicked, this, &TForm1::LabelHostingClick, fServices);
    LabelHosting = link;
    LabelHosting->setStyleSheet(QStringLiteral("color: #0000ee; text-decoration: underline;"));
    ButtonConfigH =
        Place<QPushButton>(GroupBoxHosting, 8, 37, 127, 23, QStringLiteral("Configure..."));
    Label8 = Place<QLabel>(PanelControl, 8, 380, 135, 40,
                           QStringLiteral("Use the magnifier and picture viewer below as needed."));
    Label8->setWordWrap(true);
    BitBtnMag = Place<QPushButton>(PanelControl, 8, 424, 100, 30, QStringLiteral("Magnify"));
    BitBtnMag->setToolTip(QStringLiteral("Launch Magnifier"));
    SpeedButtonPic = Place<QToolButton>(PanelControl, 113, 424, 30, 30, QStringLiteral("\u25A3"));
    SpeedButtonPic->setToolTip(QStringLiteral("Show a preview in a separate window."));
}

// Connects the widgets to their handlers in one table. It dereferences no null only if the Build
// methods have run. A new button needs its line here, and its handler must take no arguments.
void TForm1::BindHandlers() {
    // Generic in sender and signal because push buttons, tool buttons and check boxes all pass
    // through it; the handler type is spelled out so that the compiler rejects a member function
    // with another signature.
    auto bind = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        BindHandler(sender, signal, this, handler, fServices);
    };
    bind(ButtonOriginal, &QPushButton::clicked, &TForm1::ButtonOriginalClick);
    bind(ButtonExpCon, &QPushButton::clicked, &TForm1::ButtonExpConClick);
    bind(ButtonOpenFull, &QPushButton::clicked, &TForm1::ButtonOpenFullClick);
    bind(ButtonSave, &QPushButton::clicked, &TForm1::ButtonSaveClick);
    bind(ButtonClipB, &QPushButton::clicked, &TForm1::ButtonClipBClick);
    bind(ButtonPrint, &QPushButton::clicked, &TForm1::ButtonPrintClick);
    bind(SpeedButtonPic, &QToolButton::clicked, &TForm1::SpeedButtonPicClick);
    bind(ButtonClear, &QPushButton::clicked, &TForm1::ButtonClearClick);
    bind(ButtonInfo, &QPushButton::clicked, &TForm1::ButtonInfoClick);
    bind(SpeedButtonEG, &QToolButton::clicked, &TForm1::SpeedButtonEGClick);
    bind(ButtonHelp, &QPushButton::clicked, &TForm1::ButtonHelpClick);
    bind(ButtonAbout, &QPushButton::clicked, &TForm1::ButtonAboutClick);
    bind(BitBtnMag, &QPushButton::clicked, &TForm1::BitBtnMagClick);
    // The clicked signal comes from the user's clicks, not from setChecked. Code that changes the
    // box itself has to call CheckBoxGlassClick afterwards, as FormCreate does for the initial
    // state.
    bind(CheckBoxGlass, &QCheckBox::clicked, &TForm1::CheckBoxGlassClick);
    bind(ButtonConfigH, &QPushButton::clicked, &TForm1::ButtonConfigHClick);
    bind(ButtonEffect, &QPushButton::clicked, &TForm1::ButtonEffectClick);
    bind(ButtonConfigImgE, &QPushButton::clicked, &TForm1::ButtonConfigImgEClick);
    bind(ButtonOilP, &QPushButton::clicked, &TForm1::ButtonOilPClick);
    bind(ButtonEncode, &QPushButton::clicked, &TForm1::ButtonEncodeClick);
    bind(ButtonDecode, &QPushButton::clicked, &TForm1::ButtonDecodeClick);
    bind(ButtonShowPrivate, &QToolButton::clicked, &TForm1::ButtonShowPrivateClick);
    bind(ButtonGo, &QPushButton::clicked, &TForm1::ButtonGoClick);
    bind(SB3232, &QToolButton::clicked, &TForm1::SB3232Click);
    bind(SB4040, &QToolButton::clicked, &TForm1::SB4040Click);
    bind(SB4848, &QToolButton::clicked, &TForm1::SB4848Click);
    bind(SB6464, &QToolButton::clicked, &TForm1::SB6464Click);
    // Key preview: the window sees every key first, wherever the focus is.
    qApp->installEventFilter(this);
}

// Copies the layout state from fLayout to the widgets and decides nothing beyond the start panel's
// position. Change fLayout first and then come through here; a size or visibility set directly on
// one of these widgets is overwritten by the next refresh.
void TForm1::ApplyLayout() {
    setWindowTitle(QString::fromStdString(fLayout.Caption()));
    // The window has no free size: each layout state brings its own width, while the height stays
    // the same in all of them.
    setFixedSize(fLayout.ClientWidth(), TMainWindowLayout::ClientHeight);
    Panel1->setVisible(fLayout.StartPanelVisible());
    // In a window exactly as wide as the start panel the panel sits at 0; at any other width it
    // goes to its place at the right edge of the full window.
    Panel1->move(
        fLayout.ClientWidth() == TMainWindowLayout::StartPanelWidth ? 0 : StartPanelLeftWhenFull,
        0);
    Panel2->setVisible(fLayout.ImagePanelVisible());
    PanelControl->setVisible(fLayout.ControlPanelVisible());
    // Only the width of the image panel and the left edge of the effects box depend on the layout,
    // so the current height and top are passed back unchanged.
    Panel2->resize(fLayout.ImagePanelWidth(), Panel2->height());
    Panel3->move(fLayout.EffectsBoxLeft(), Panel3->y());
    Panel3->setVisible(fLayout.EffectsBoxVisible());
    ButtonExpCon->setText(QString::fromLatin1(fLayout.ToggleText()));
    ButtonOpenFull->setVisible(fLayout.OpenFullVisible());
}

// Brings the window in line with fLayout and fDocument. Each method that changes either of them
// ends by calling this; without it the old picture, hint or layout would stay on the screen.
void TForm1::RefreshFromState() {
    ApplyLayout();
    // The view reads the document's picture, so it has to be given the current one again after
    // every change of the document.
    Image1->SetPicture(fDocument.Current());
    Image1->setToolTip(QString::fromStdString(fDocument.Hint()));
    ButtonOriginal->setVisible(fDocument.OriginalButtonVisible());
    // The button and the effects box share Panel2 with the picture and have to lie above it. The
    // effects box is raised last and so wins where the two overlap.
    ButtonOriginal->raise();
    Panel3->raise();
}

// Hands a new picture to the document and refreshes. ReplaceCurrentImage below goes through a
// different operation of the document, so the two are not interchangeable.
void TForm1::InstallNewImage(const TBitmap& image) {
    fDocument.InstallNewImage(image);
    RefreshFromState();
}

// Takes the picture by value so that a caller who is done with it can move it in; it is then moved
// on into the document without another copy here.
void TForm1::ReplaceCurrentImage(TBitmap image) {
    // The replaced picture goes before the view is refreshed, not when the window is idle.
    static_cast<void>(fDocument.ReplaceCurrentImage(std::move(image)));
    RefreshFromState();
}

void TForm1::ShowFullWindow() {
    fLayout.ShowFullWindow();
    RefreshFromState();
}

// Reads fSettings, so it must run after the settings are loaded and again whenever an amount in
// them changes.
void TForm1::RelabelEffectList() {
    // Only the rows that show an amount change; the others keep their designed text.
    const std::vector<std::string> rows = EffectRowTexts(fSettings);
    // One index serves the effect table, the generated texts and the combo box alike. The vector
    // is indexed without a range check, so EffectRowTexts has to return at least kEffectCount
    // rows.
    for (int index = 0; index < kEffectCount; ++index) {
        if (EffectEntries()[static_cast<std::size_t>(index)].Amount != nullptr) {
            // Changing the text in place keeps the row's position and the user's current
            // selection, which clearing and refilling the box would lose.
            ImgEffectComboBox->setItemText(
                index, QString::fromStdString(rows[static_cast<std::size_t>(index)]));
        }
    }
}

// The document does the switch; the refresh then shows its current picture and updates the
// button's own visibility.
void TForm1::ButtonOriginalClick() {
    fDocument.ButtonOriginalClick();
    RefreshFromState();
}

// The layout keeps the toggle state, and the refresh also gives this button its new caption
// through ToggleText.
void TForm1::ButtonExpConClick() {
    fLayout.ButtonExpConClick();
    RefreshFromState();
}

// The button is marked hidden before ShowFullWindow, whose single refresh then applies both
// changes.
void TForm1::ButtonOpenFullClick() {
    fLayout.HideOpenFullButton();
    ShowFullWindow();
}

// Shows either the palette with its transparency controls or the picture, never both, since they
// occupy the same corner of the start panel.
void TForm1::CheckBoxGlassClick() {
    const bool glass = CheckBoxGlass->isChecked();
    ColorPalette1->setVisible(glass);
    SpinEdit1->setVisible(glass);
    LabelTransparency->setVisible(glass);
    ImageColor->setVisible(!glass);
}

// Attempts the save at most once in the life of the window, and not at all when no folder takes
// the settings.
void TForm1::SaveSettingsAtClose() {
    if (!fFolderWritable || fSettingsSaved) {
        return;
    }
    // Set before the attempt, not after it: if saving throws, a second close event neither tries
    // again nor repeats the error box.
    fSettingsSaved = true;
    try {
        SaveSettings(fLocations.SettingsFile, fSettings);
    } catch (const std::exception& error) {
        // The close goes ahead; the user learns that the settings were not kept.
        fServices.ShowMessage(this, TMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

// Saves first and then accepts in every case; a failed save is reported inside SaveSettingsAtClose
// and does not keep the window open.
void TForm1::closeEvent(QCloseEvent* event) {
    SaveSettingsAtClose();
    event->accept();
}

// Joins a name to the folder of the executable without checking that the file exists. An absolute
// name replaces the folder altogether, by the rules of the path operator. The folder is set in
// FormCreate, so earlier calls would get the bare name back.
std::filesystem::path TForm1::ProgramFile(const std::filesystem::path& name) const {
    return fProgramFolder / name;
}

} // namespace qv
