/*
 * Carries out the windows' requests for dialogs, the clipboard and shell actions with Qt and the
 * platform functions. File dialogs take a filter string of text and pattern pairs; QtFilters turns
 * it into Qt's list in the same order, so a position in that list plus one is the index that
 * FilterExtension takes and SaveFile returns. A cancelled dialog, or a clipboard without a
 * picture, comes back as an empty optional. The service class holds no state of its own, and
 * DesktopServices hands out one shared object.
 */
#include "ui/common/TUiServices.h"

#include "platform/ShellOpen.h"
#include "ui/common/PathText.h"
#include "ui/common/TLongWorkProgress.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QThread>

namespace qv {

QStringList QtFilters(const QString& designFilter) {
    const QStringList parts = designFilter.split('|');
    QStringList filters;
    // Takes the parts in pairs; a last text without patterns is dropped, so "A|*.a|B" gives one
    // filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        // Qt takes the patterns from the last parentheses of the text: make them the real ones.
        const qsizetype open = text.lastIndexOf('(');
        if (open >= 0) {
            text = text.left(open).trimmed();
        }
        filters << text + " (" + patterns + ")";
    }
    return filters;
}

QString FilterExtension(const QString& designFilter, int index) {
    const QStringList parts = designFilter.split('|');
    // Filter n has its text at part 2n - 2 and its patterns at 2n - 1, so index 2 reads part 3.
    const qsizetype patterns = 2 * static_cast<qsizetype>(index) - 1;
    if (index < 1 || patterns >= parts.size()) {
        return {};
    }
    const QString first = parts[patterns].section(';', 0, 0).trimmed();
    // Only what follows the last dot counts: "*.tar.gz" gives "gz", while "*.*" and "*" give
    // nothing.
    const qsizetype dot = first.lastIndexOf('.');
    if (dot < 0 || first.mid(dot + 1).contains('*')) {
        return {};
    }
    return first.mid(dot + 1);
}

int TDesktopServices::RunModal(QDialog& dialog) {
    return dialog.exec();
}

// The delay before the dialog appears runs from this call, so ask for the box just as the work
// begins.
std::unique_ptr<IProgressBox> TDesktopServices::StartProgress(QWidget* parent,
                                                              const QString& label) {
    return std::make_unique<TLongWorkProgress>(parent, label);
}

void TDesktopServices::ShowMessage(QWidget* parent, TMessageKind kind, const QString& text) {
    const QString title = QApplication::applicationDisplayName();
    switch (kind) {
    case TMessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case TMessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case TMessageKind::Error:
        QMessageBox::critical(parent, title, text);
        break;
    }
}

std::optional<std::filesystem::path> TDesktopServices::OpenFile(QWidget* parent,
                                                                const TFileDialogSpec& request) {
    QFileDialog dialog(parent, request.Title, FromPath(request.Folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtFilters(request.Filter));
    // constFirst needs a non-empty list, so an accepted dialog without a file counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return ToPath(dialog.selectedFiles().constFirst());
}

std::optional<TSaveChoice> TDesktopServices::SaveFile(QWidget* parent,
                                                      const TFileDialogSpec& request) {
    QFileDialog dialog(parent, request.Title, FromPath(request.Folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = QtFilters(request.Filter);
    dialog.setNameFilters(filters);
    // filterSelected reports later choices, so the suffix for the filter shown first has to be set
    // here.
    dialog.setDefaultSuffix(request.DefaultExtension);
    // A name typed without an extension takes the chosen filter's, so PNG data never land in a
    // ".jpg" file; the dialog's overwrite question then asks about the name really written.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filters, &request](const QString& chosen) {
                         // With PNG second in the list, indexOf gives 1 and the index becomes 2,
                         // whose extension is "png"; a "*.*" filter has none and falls back to
                         // DefaultExtension.
                         const auto index = static_cast<int>(filters.indexOf(chosen)) + 1;
                         const QString extension = FilterExtension(request.Filter, index);
                         dialog.setDefaultSuffix(extension.isEmpty() ? request.DefaultExtension
                                                                     : extension);
                     });
    dialog.selectFile(FromPath(request.FileName));
    // Qt asks before overwriting by default, so just the false case needs an option.
    if (!request.PromptOverwrite) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // The filter is found by its text, so the texts must differ for the index to tell filters
    // apart; no match gives 0.
    return TSaveChoice{ToPath(dialog.selectedFiles().constFirst()),
                       static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

std::optional<QColor> TDesktopServices::ChooseColor(QWidget* parent, const QColor& initial) {
    const QColor color = QColorDialog::getColor(initial, parent);
    // An invalid colour is how getColor reports a cancel.
    if (!color.isValid()) {
        return std::nullopt;
    }
    return color;
}

std::optional<QImage> TDesktopServices::ClipboardImage() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage()) {
        return std::nullopt;
    }
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // hasImage tells what is offered, but the conversion can still yield a null image, which
    // counts as no picture.
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

bool TDesktopServices::SetClipboardImage(const QImage& image) {
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setImage(image);
    return true;
}

bool TDesktopServices::SetClipboardText(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    clipboard->setText(text);
    return true;
}

void TDesktopServices::ShellOpen(const std::filesystem::path& document) {
    platform::ShellOpen(document);
}

void TDesktopServices::OpenAddress(const QString& address) {
    platform::OpenAddress(address.toStdString());
}

void TDesktopServices::StartProgram(const std::filesystem::path& program,
                                    const QStringList& arguments) {
    std::vector<std::string> args;
    // Each argument stays an entry of its own, in UTF-8, so one with spaces is not split here.
    for (const auto& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    platform::StartProgram(program, args);
}

void TDesktopServices::OpenFolderAndSelect(const std::filesystem::path& file) {
    platform::OpenFolderAndSelect(file);
}

void TDesktopServices::OpenInPaintProgram(const std::filesystem::path& bitmapFile) {
    platform::OpenInPaintProgram(bitmapFile);
}

void TDesktopServices::Wait(int milliseconds) {
    // The pauses are there so that other windows repaint: events keep flowing while we wait.
    QElapsedTimer timer;
    timer.start();
    // Zero or less returns at once, without handling events.
    while (timer.elapsed() < milliseconds) {
        // AllEvents includes clicks and keys, so a handler may call back into the waiting window
        // before Wait returns. A slow handler also delays the next look at the timer, so the wait
        // can run longer than asked. The short sleep keeps the loop from using a whole processor
        // core while nothing happens.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

IUiServices& DesktopServices() {
    // Built at the first call and kept until the program ends; callers hold a reference and never
    // own it.
    static TDesktopServices services;
    return services;
}

} // namespace qv
