/*
 * Lists the kept captures as thumbnails and lets the user open or delete them. Fill() rebuilds the
 * list, the note and the button states from the history; it runs at construction and again after
 * each deletion. Each list item carries its file's full path, which Selected() reads back for Open
 * and Delete. The history is held by reference and must outlive the window.
 */
#include "ui/app/THistoryWindow.h"

#include "core/image/PictureFile.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/PathText.h"
#include "ui/common/TWaitCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

constexpr QSize ThumbnailSize(160, 120);

} // namespace

THistoryWindow::THistoryWindow(TCaptureHistory& history, QWidget* parent)
    : QDialog(parent)
    , ListCaptures(new QListWidget(this))
    , LabelNote(new QLabel(this))
    , ButtonOpen(new QPushButton(QStringLiteral("&Open"), this))
    , ButtonDelete(new QPushButton(QStringLiteral("&Delete"), this))
    , ButtonDeleteAll(new QPushButton(QStringLiteral("Delete &All"), this))
    , fHistory(history) {
    setObjectName(QStringLiteral("THistoryWindow"));
    setWindowTitle(QStringLiteral(" Capture History"));
    ListCaptures->setObjectName(QStringLiteral("ListCaptures"));
    ListCaptures->setViewMode(QListView::IconMode);
    ListCaptures->setIconSize(ThumbnailSize);
    ListCaptures->setResizeMode(QListView::Adjust);
    ListCaptures->setMovement(QListView::Static);
    ListCaptures->setSpacing(6);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonOpen);
    buttons->addWidget(ButtonDelete);
    buttons->addWidget(ButtonDeleteAll);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListCaptures);
    layout->addWidget(LabelNote);
    layout->addLayout(buttons);
    resize(600, 420);

    connect(ButtonOpen, &QPushButton::clicked, this, &THistoryWindow::ButtonOpenClick);
    // The handler ignores the activated item and opens the current one through Selected().
    connect(ListCaptures, &QListWidget::itemActivated, this, &THistoryWindow::ButtonOpenClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &THistoryWindow::ButtonDeleteClick);
    connect(ButtonDeleteAll, &QPushButton::clicked, this, &THistoryWindow::ButtonDeleteAllClick);
    // Rejecting leaves fChosen empty, so the caller can tell Close from Open.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because it uses the widgets and the history set up above.
    Fill();
}

void THistoryWindow::Fill() {
    const TWaitCursor wait;
    ListCaptures->clear();
    int unreadable = 0;
    for (const std::filesystem::path& file : fHistory.Entries()) {
        QImage thumbnail;
        try {
            // The picture is fitted into the thumbnail box with its proportions kept: 1920 by 1080
            // becomes 160 by 90, and smaller pictures are enlarged.
            thumbnail = BitmapToQImage(LoadPictureFile(file))
                            .scaled(ThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } catch (const std::exception&) {
            // Damaged or removed since: not an error, the history simply goes on without it.
            ++unreadable;
            continue;
        }
        // Passing the list as parent also appends the item to it and gives it ownership.
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnail)),
                                         FromPath(file.filename()), ListCaptures);
        // The label shows the file name only, so the full path is stored here for Selected().
        item->setData(Qt::UserRole, FromPath(file));
    }
    if (ListCaptures->count() > 0) {
        ListCaptures->setCurrentRow(0);
    }
    QString note = ListCaptures->count() == 0 ? QStringLiteral("No captures kept yet.") : QString();
    if (fHistory.Limit() == 0) {
        note += QStringLiteral(" Keeping captures is off (history_limit=0 in the settings file).");
    }
    if (unreadable > 0) {
        note +=
            QStringLiteral(" %1 kept file(s) could not be read and are not shown.").arg(unreadable);
    }
    // The later sentences start with a space to join the first; trimmed() drops it when the first
    // is empty.
    LabelNote->setText(note.trimmed());
    ButtonOpen->setEnabled(ListCaptures->count() > 0);
    ButtonDelete->setEnabled(ListCaptures->count() > 0);
    // Asks the history, not the list: if every kept file is unreadable the list is empty, yet
    // Delete All can still remove them.
    ButtonDeleteAll->setEnabled(!fHistory.Entries().empty());
}

std::optional<std::filesystem::path> THistoryWindow::Selected() const {
    const QListWidgetItem* item = ListCaptures->currentItem();
    if (item == nullptr) {
        return std::nullopt;
    }
    return ToPath(item->data(Qt::UserRole).toString());
}

void THistoryWindow::ButtonOpenClick() {
    if (const auto file = Selected()) {
        // Set before accept(), so the choice is already there when the dialog reports that it has
        // finished.
        fChosen = file;
        accept();
    }
}

void THistoryWindow::ButtonDeleteClick() {
    if (const auto file = Selected()) {
        fHistory.Remove(*file);
        Fill();
    }
}

void THistoryWindow::ButtonDeleteAllClick() {
    fHistory.RemoveAll();
    Fill();
}

} // namespace qv
