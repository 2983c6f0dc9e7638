// Services the windows use that a test must answer or observe: modal dialogs, progress boxes,
// message boxes, file and colour dialogs, the clipboard, shell launches and waits. Windows get
// them through their constructor; nothing else reaches the outside world.
#pragma once

#include "ui/common/IProgressBox.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace qv {

enum class TMessageKind {
    Information,
    Warning,
    Error,
};

/// What a file dialog shows and offers; Filter uses the "Text|*.a;*.b|..." form. The names
/// are paths; only the dialog itself turns them into text.
struct TFileDialogSpec {
    QString Title;
    QString Filter;
    /// Added to a name typed without an extension while the first filter is chosen; another
    /// filter's choice adds that filter's extension instead (see FilterExtension).
    QString DefaultExtension;
    std::filesystem::path FileName;
    std::filesystem::path Folder;
    bool PromptOverwrite = false;
};

struct TSaveChoice {
    std::filesystem::path Path;
    int FilterIndex = 1; ///< 1-based: 1 is the first "Text|pattern" pair of Filter
};

class IUiServices {
public:
    virtual ~IUiServices() = default;
    /// Shows `dialog` modally; returns its result (QDialog::Accepted or QDialog::Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
    /// The progress box of one long work on `parent`, labelled `label`; it lives as long as the
    /// work runs.
    [[nodiscard]] virtual std::unique_ptr<IProgressBox> StartProgress(QWidget* parent,
                                                                      const QString& label) = 0;
    virtual void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) = 0;
    virtual std::optional<std::filesystem::path> OpenFile(QWidget* parent,
                                                          const TFileDialogSpec& request) = 0;
    virtual std::optional<TSaveChoice> SaveFile(QWidget* parent,
                                                const TFileDialogSpec& request) = 0;
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
    /// The clipboard's picture, if it holds one (text and other formats give nothing).
    virtual std::optional<QImage> ClipboardImage() = 0;
    /// Puts a picture on the clipboard; false when the clipboard cannot be opened.
    virtual bool SetClipboardImage(const QImage& image) = 0;
    /// Puts text on the clipboard; false when the clipboard cannot be opened.
    virtual bool SetClipboardText(const QString& text) = 0;
    /// The shell's "open" of a document or folder, which is never run; fire-and-forget.
    virtual void ShellOpen(const std::filesystem::path& document) = 0;
    /// Opens a web address with the desktop's handler for it; fire-and-forget.
    virtual void OpenAddress(const QString& address) = 0;
    /// Starts a program with text arguments (no shell); nothing that is not a program;
    /// fire-and-forget.
    virtual void StartProgram(const std::filesystem::path& program,
                              const QStringList& arguments) = 0;
    virtual void OpenFolderAndSelect(const std::filesystem::path& file) = 0;
    virtual void OpenInPaintProgram(const std::filesystem::path& bitmapFile) = 0;
    /// Blocks for `milliseconds` while the screen repaints (the short pauses before a photograph).
    virtual void Wait(int milliseconds) = 0;
};

/// The real services: Qt dialogs and message boxes, the system clipboard, the platform shell.
class TDesktopServices : public IUiServices {
public:
    int RunModal(QDialog& dialog) override;
    [[nodiscard]] std::unique_ptr<IProgressBox> StartProgress(QWidget* parent,
                                                              const QString& label) override;
    void ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) override;
    std::optional<std::filesystem::path> OpenFile(QWidget* parent,
                                                  const TFileDialogSpec& request) override;
    std::optional<TSaveChoice> SaveFile(QWidget* parent, const TFileDialogSpec& request) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QImage> ClipboardImage() override;
    bool SetClipboardImage(const QImage& image) override;
    bool SetClipboardText(const QString& text) override;
    void ShellOpen(const std::filesystem::path& document) override;
    void OpenAddress(const QString& address) override;
    void StartProgram(const std::filesystem::path& program, const QStringList& arguments) override;
    void OpenFolderAndSelect(const std::filesystem::path& file) override;
    void OpenInPaintProgram(const std::filesystem::path& bitmapFile) override;
    void Wait(int milliseconds) override;
};

/// Turns "Text (*.a)|*.a|Other|*.b;*.c" into Qt's "Text (*.a);;Other (*.b *.c)" list.
QStringList QtFilters(const QString& designFilter);

/// The extension of the first pattern of filter `index` (1-based) of a design filter, without
/// the dot ("png" for "...|*.png;*.jpg|..."); empty when there is no such filter or pattern.
QString FilterExtension(const QString& designFilter, int index);

/// The program's own services, shared by all windows.
IUiServices& DesktopServices();

} // namespace qv
