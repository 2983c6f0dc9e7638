// The main window: start panel, image panel with the document, control panel.
#pragma once

#include "core/app/CaptureHistory.h"
#include "core/app/ExtraSettings.h"
#include "core/app/FileLocations.h"
#include "core/app/TImageDocument.h"
#include "core/app/TMainWindowLayout.h"
#include "core/app/TSettings.h"
#include "core/editor/EditableFile.h"
#include "ui/capture/TCaptureHooks.h"
#include "ui/common/TUiServices.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QSystemTrayIcon;
class QThreadPool;

namespace qv {

class TAlignEdit;
class TColorOnFocusEdit;
class TColorPalette;
class TImageView;
class TPinWindow;

/// Where the main window finds its files and how it starts.
struct TForm1Options {
    TForm1Options(std::filesystem::path executable, TUserFolders userFolders = {})
        : Executable(std::move(executable))
        , UserFolders(std::move(userFolders)) {}
    /// The running executable; its folder is ProgramFolder, its name gives the settings file.
    std::filesystem::path Executable;
    /// Where settings and working files go when the program folder is not writable (none: they
    /// stay in the program folder, which then counts as not writable).
    TUserFolders UserFolders{};
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(const TForm1Options& options, IUiServices& services = DesktopServices(),
           QWidget* parent = nullptr);
    ~TForm1() override;

    // --- State other windows and tests read -------------------------------------------------
    [[nodiscard]] TImageDocument& Document() noexcept { return fDocument; }
    [[nodiscard]] const TMainWindowLayout& Layout() const noexcept { return fLayout; }
    [[nodiscard]] TSettings& Settings() noexcept { return fSettings; }
    /// The history's and the countdown's settings, read from the settings file at start.
    [[nodiscard]] TExtraSettings& ExtraSettings() noexcept { return fExtras; }
    [[nodiscard]] const std::filesystem::path& ProgramFolder() const noexcept {
        return fProgramFolder;
    }
    [[nodiscard]] bool FolderWritable() const noexcept { return fFolderWritable; }
    /// The settings file, its source at start, and the folder of temp_image.bmp.
    [[nodiscard]] const TFileLocations& FileLocations() const noexcept { return fLocations; }
    [[nodiscard]] IUiServices& Services() noexcept { return fServices; }
    /// What the editor reopens: the picture beneath the objects and the objects, with the
    /// flattened picture they gave; used only while that is still the current image.
    struct TEditSession {
        TEditableContent Content;
        TBitmap Flattened;
    };
    [[nodiscard]] const std::optional<TEditSession>& EditSession() const noexcept {
        return fEditSession;
    }

    // --- The image document (the picture goes through these) -------------------------------
    /// A new picture comes in: current and original image, hint, "Original Image" hidden.
    void InstallNewImage(const TBitmap& image);
    /// A processing command's result: current image replaced (the replaced picture is
    /// released), "Original Image" shown.
    void ReplaceCurrentImage(TBitmap image);
    void ShowFullWindow();
    /// Redraws every control from the document and layout state.
    void RefreshFromState();
    /// Rewrites effect-list rows 0, 1, 6, 7, 8, 9 and 10 from the settings.
    void RelabelEffectList();

    // --- Handlers ----------------------------------------------------------------------------
    void ButtonOriginalClick();
    void ButtonExpConClick();
    void ButtonOpenFullClick();
    void ButtonSaveClick();
    void ButtonClipBClick();
    void ButtonPrintClick();
    void SpeedButtonPicClick();
    void ButtonClearClick();
    void LoadFromFile();
    void PasteFromClipboard();
    void ButtonInfoClick();
    void SpeedButtonEGClick();
    void ButtonHelpClick();
    void ButtonAboutClick();
    void BitBtnMagClick();
    void HomePage1Click();
    void Donate1Click();
    void Exit1Click();
    void CheckBoxGlassClick();
    void ToggleImageEffects1Click();
    void LabelHostingClick();
    void ButtonConfigHClick();
    void ButtonEffectClick();
    void ButtonConfigImgEClick();
    void NewScript1Click();
    void RunScript1Click();
    void ButtonOilPClick();
    /// Opens the annotation editor on the current image (Ctrl+E), with the objects of the last
    /// session or of the editable file the image came from while the image is still theirs.
    void Annotate1Click();
    /// From tray mode: photographs the desktop as Print Screen does, leaves the tray and opens
    /// the editor on the photograph, which becomes the current image.
    void TrayAnnotate1Click();
    void ButtonEncodeClick();
    void ButtonDecodeClick();
    void ButtonGoClick();
    void SB3232Click();
    void SB4040Click();
    void SB4848Click();
    void SB6464Click();
    void IconifyToTray();
    void TrayIcon1Click();
    /// A later start asked this instance to come forward: out of tray mode as a click on the
    /// tray icon does, otherwise restored, raised and activated.
    void ComeForward();
    /// Opens a picture file as Load does: an editable file keeps its objects for the next
    /// Ctrl+E, and a file that cannot be read gets Load's error box and changes nothing.
    void OpenFile(const std::filesystem::path& path);

    // --- Pins (TForm1_Pins.cpp) ---------------------------------------------------------------
    /// Ctrl+P and "Pin to Screen": the current image in a window of its own above all others.
    void PinToScreenClick();
    /// Pins `picture` with its top-left corner at `topLeft` (logical screen coordinates).
    void PinPicture(const TBitmap& picture, QPoint topLeft);
    /// The pins still open, oldest first.
    [[nodiscard]] QList<TPinWindow*> Pins() const;

    // --- Capture history (TForm1_History.cpp) -------------------------------------------------
    /// Keeps a copy of a new capture in the history, written on a thread of its own after the
    /// capture has been shown.
    void KeepInHistory(const TBitmap& capture);
    /// Waits until every capture handed to KeepInHistory has been written.
    void WaitForHistory();
    /// Ctrl+H and "Capture History...": the history window; the capture opened there becomes a
    /// new document.
    void CaptureHistoryClick();
    [[nodiscard]] TCaptureHistory& History();

    // --- Text recognition (TForm1_Text.cpp) ----------------------------------------------------
    /// Ctrl+T and "Copy Text": the text of the current image on the clipboard and in a window
    /// where it can be corrected; the work runs off the GUI thread with progress and Cancel.
    void CopyTextClick();

    // --- Steganography: shows the private key that belongs to the typed public key ---------
    void ButtonShowPrivateClick();

    // --- Controls ----------------------------------------------------------------------------
    QWidget* Panel1 = nullptr;       ///< start panel
    QWidget* Panel2 = nullptr;       ///< image panel
    QWidget* PanelControl = nullptr; ///< control panel
    QWidget* Panel3 = nullptr;       ///< effects box
    QLabel* ImageColor = nullptr;
    TColorPalette* ColorPalette1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QLabel* LabelTransparency = nullptr;
    QCheckBox* CheckBoxGlass = nullptr;
    QCheckBox* CheckBoxMin = nullptr;
    QWidget* IconPanel = nullptr;
    QToolButton* SB3232 = nullptr;
    QToolButton* SB4040 = nullptr;
    QToolButton* SB4848 = nullptr;
    QToolButton* SB6464 = nullptr;
    QLabel* LabelBlockSize = nullptr;
    TAlignEdit* AlignEditH = nullptr;
    TAlignEdit* AlignEditW = nullptr;
    QLabel* LabelDelay = nullptr;
    QSpinBox* SpinEditDelay = nullptr; ///< seconds before the sniper's first photograph, 0..60
    QPushButton* ButtonGo = nullptr;
    QPushButton* ButtonOpenFull = nullptr;
    TImageView* Image1 = nullptr;
    QPushButton* ButtonOriginal = nullptr;
    QComboBox* ImgEffectComboBox = nullptr;
    QPushButton* ButtonEffect = nullptr;
    QPushButton* ButtonConfigImgE = nullptr;
    QPushButton* ButtonInfo = nullptr;
    QToolButton* SpeedButtonEG = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetGeneral = nullptr;
    QWidget* TabSheetMore = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonClipB = nullptr;
    QPushButton* ButtonPrint = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* ButtonClear = nullptr;
    QPushButton* ButtonExpCon = nullptr;
    QPushButton* ButtonOilP = nullptr;
    QGroupBox* GroupBoxSteg = nullptr;
    TColorOnFocusEdit* EditEncode = nullptr;
    QSpinBox* SpinEditBits = nullptr;
    QPushButton* ButtonEncode = nullptr;
    QToolButton* ButtonShowPrivate = nullptr;
    TColorOnFocusEdit* EditDecode = nullptr;
    QPushButton* ButtonDecode = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QPushButton* ButtonAbout = nullptr;
    QGroupBox* GroupBoxHosting = nullptr;
    QLabel* LabelHosting = nullptr;
    QPushButton* ButtonConfigH = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* BitBtnMag = nullptr;
    QToolButton* SpeedButtonPic = nullptr;
    QMenu* PopupMenuImgScript = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;

    /// The notes box's clear-button counter (0..3).
    [[nodiscard]] int ClearCounter() const noexcept { return fClearCounter; }

    // --- Screen capture and tray mode (TForm1_Capture.cpp, TForm1_Tray.cpp) -------------------
    /// Grabbing, hotkeys and the notification area of the capture commands; tests replace them.
    TCaptureHooks CaptureHooks;
    /// The Print Screen hotkeys' identifiers while in tray mode (0 otherwise).
    std::uint16_t id1 = 0;
    std::uint16_t id2 = 0;
    std::uint16_t id3 = 0;
    /// The hotkey handler: grabs, writes temp_image.bmp and opens it in the paint program.
    void WMHotKey(std::uint16_t id);
    /// What a hotkey does, by CaptureWindow mode (0 desktop, 1 window, 2 client area); also what
    /// "quorvane --capture" asks of the running instance.
    void HotkeyCapture(int mode);
    /// HotkeyCapture after a countdown of `seconds` (none for 0); Esc or a click on the
    /// countdown cancels it.
    void DelayedCapture(int mode, int seconds);
    /// The tray icon's menu: the three captures after the start panel's delay.
    QMenu* BuildTrayMenu();
    /// Counts `seconds` down at the settings' pace; true when the capture may go on.
    bool CountDownForCapture(int seconds);
    [[nodiscard]] bool InTrayMode() const noexcept { return fTrayMode != nullptr; }

private:
    std::shared_ptr<class TTrayMode> fTrayMode;
    bool fTrayFallbackTold = false;
    bool fRefusedKeysTold = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void FormCreate();
    void BuildStartPanel();
    void BuildImagePanel();
    void BuildControlPanel();
    void BuildPopupMenu();
    void BindHandlers();
    void ApplyLayout();
    void FormKeyDown(int key);
    /// The widget a key press is first given to, when it belongs to this window.
    [[nodiscard]] QObject* FirstKeyReceiver();
    void BringInPicture(const TBitmap& picture);
    /// A picture file comes in, with its objects when it is an editable file; a damaged editor
    /// part is said in the notes box and the picture comes in plain.
    void BringInFile(const std::filesystem::path& path);
    void OpenIconSniper(int size);
    void SaveSettingsAtClose();
    /// Names the Print Screen combinations another program holds (tray tip, or once in the notes).
    void TellRefusedKeys(const QStringList& keys);
    std::filesystem::path ProgramFile(const std::filesystem::path& name) const;

    IUiServices& fServices;
    std::filesystem::path fExecutable;
    std::filesystem::path fProgramFolder;
    TUserFolders fUserFolders;
    TFileLocations fLocations;
    TSettings fSettings;
    TExtraSettings fExtras;
    TImageDocument fDocument;
    TMainWindowLayout fLayout;
    std::optional<TEditSession> fEditSession;
    bool fFolderWritable = false;
    int fClearCounter = 0;
    bool fSettingsSaved = false;
    QList<QPointer<TPinWindow>> fPins;
    std::unique_ptr<TCaptureHistory> fHistory;
    // One writer thread keeps the history's files in the order of the captures.
    std::unique_ptr<QThreadPool> fHistoryWriter;
};

} // namespace qv
