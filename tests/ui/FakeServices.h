// Services that answer dialogs from a script and record what the window asked for.
#pragma once

#include "ui/common/TUiServices.h"

#include <deque>
#include <vector>

// GCC 12 reports the optional answers below as maybe-uninitialised at -O2 (a false positive of
// its std::optional<QString> analysis).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace qv::test {

struct TShownMessage {
    TMessageKind Kind;
    QString Text;
};

class TFakeServices : public IUiServices {
public:
    void ShowMessage(QWidget*, TMessageKind kind, const QString& text) override {
        Messages.push_back({kind, text});
    }
    std::optional<QString> OpenFile(QWidget*, const TFileDialogSpec& request) override {
        OpenSpecs.push_back(request);
        return Take(OpenAnswers);
    }
    std::optional<TSaveChoice> SaveFile(QWidget*, const TFileDialogSpec& request) override {
        SaveSpecs.push_back(request);
        return Take(SaveAnswers);
    }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override {
        return Take(ColorAnswers);
    }
    std::optional<QImage> ClipboardImage() override { return Clipboard; }
    bool SetClipboardImage(const QImage& image) override {
        if (!ClipboardWorks) {
            return false;
        }
        Clipboard = image;
        return true;
    }
    void ShellOpen(const QString& target) override { Opened.push_back(target); }
    void StartProgram(const QString& program, const QStringList&) override {
        Started.push_back(program);
    }
    void OpenFolderAndSelect(const QString& file) override { Selected.push_back(file); }
    void OpenInPaintProgram(const QString& file) override { Painted.push_back(file); }
    void Wait(int milliseconds) override { Waits.push_back(milliseconds); }

    std::vector<TShownMessage> Messages;
    std::vector<TFileDialogSpec> OpenSpecs;
    std::vector<TFileDialogSpec> SaveSpecs;
    std::deque<std::optional<QString>> OpenAnswers;
    std::deque<std::optional<TSaveChoice>> SaveAnswers;
    std::deque<std::optional<QColor>> ColorAnswers;
    std::optional<QImage> Clipboard;
    bool ClipboardWorks = true;
    std::vector<QString> Opened;
    std::vector<QString> Started;
    std::vector<QString> Selected;
    std::vector<QString> Painted;
    std::vector<int> Waits;

private:
    template <typename T>
    static std::optional<T> Take(std::deque<std::optional<T>>& answers) {
        std::optional<T> answer;
        if (!answers.empty()) {
            answer = std::move(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};

} // namespace qv::test

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
