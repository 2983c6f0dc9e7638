// The real desktop services for end-to-end tests, with what would leave the program recorded
// instead: message boxes (which would block the test), and the documents handed to other
// programs (which would start them on the test display).
#pragma once

#include "ui/common/TUiServices.h"

#include <QString>

#include <filesystem>
#include <vector>

namespace qv::e2e {

class TRecordingServices : public TDesktopServices {
public:
    void ShowMessage(QWidget*, TMessageKind, const QString& text) override {
        Messages.push_back(text);
    }
    void ShellOpen(const std::filesystem::path& document) override { Opened.push_back(document); }
    void OpenAddress(const QString& address) override { Addresses.push_back(address); }
    void OpenInPaintProgram(const std::filesystem::path& file) override { Painted.push_back(file); }

    std::vector<QString> Messages;
    std::vector<std::filesystem::path> Opened;
    std::vector<QString> Addresses;
    std::vector<std::filesystem::path> Painted;
};

} // namespace qv::e2e
