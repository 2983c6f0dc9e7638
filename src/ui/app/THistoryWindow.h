// The capture history's window: the kept captures as thumbnails, newest first. Open installs the
// chosen one as a new document; Delete and Delete All remove files of the history. Files that
// can no longer be read are left out, and a note says how many.
#pragma once

#include "core/app/CaptureHistory.h"

#include <QDialog>

#include <filesystem>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace qv {

class THistoryWindow : public QDialog {
    Q_OBJECT
public:
    THistoryWindow(TCaptureHistory& history, QWidget* parent = nullptr);

    /// The capture chosen with Open (or a double-click), once the window has closed.
    [[nodiscard]] const std::optional<std::filesystem::path>& Chosen() const noexcept {
        return fChosen;
    }

    void ButtonOpenClick();
    void ButtonDeleteClick();
    void ButtonDeleteAllClick();

    QListWidget* ListCaptures = nullptr;
    QLabel* LabelNote = nullptr;
    QPushButton* ButtonOpen = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QPushButton* ButtonDeleteAll = nullptr;

private:
    void Fill();
    [[nodiscard]] std::optional<std::filesystem::path> Selected() const;

    TCaptureHistory& fHistory;
    std::optional<std::filesystem::path> fChosen;
};

} // namespace qv
