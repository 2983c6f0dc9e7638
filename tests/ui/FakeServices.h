// Services that answer dialogs from a script and record what the window asked for.
#pragma once

#include "ui/common/TLongWorkProgress.h"
#include "ui/common/TUiServices.h"

#include <QDialog>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qv::test {

/// Puts a value into a slot of the fake while alive and the previous one back afterwards, so a
/// test that returns early leaves nothing behind for the next part or test.
template <typename T>
class TAnswerScope {
public:
    TAnswerScope(T& slot, T value)
        : fSlot(slot)
        , fPrevious(std::exchange(slot, std::move(value))) {}
    ~TAnswerScope() { fSlot = std::move(fPrevious); }
    TAnswerScope(const TAnswerScope&) = delete;
    TAnswerScope& operator=(const TAnswerScope&) = delete;

private:
    T& fSlot;
    T fPrevious;
};

/// Drives an open modal dialog (fills fields, presses buttons) and returns its result.
using TModalRunner = std::function<int(QDialog&)>;
/// Sees each fraction a long work reports and answers whether it goes on.
using TProgressAnswer = std::function<bool(double)>;

struct TShownMessage {
    TMessageKind Kind = TMessageKind::Information;
    QString Text;
};

class TFakeServices : public IUiServices {
public:
    /// Through ModalRunner when one is set, otherwise the real modal loop.
    int RunModal(QDialog& dialog) override {
        return ModalRunner ? ModalRunner(dialog) : dialog.exec();
    }
    /// Through ProgressAnswer when one is set, otherwise the real box after ProgressDelay.
    std::unique_ptr<IProgressBox> StartProgress(QWidget* parent, const QString& label) override {
        ProgressLabels.push_back(label);
        if (ProgressAnswer) {
            return std::make_unique<TAnsweringBox>(ProgressAnswer);
        }
        return std::make_unique<TLongWorkProgress>(parent, label, ProgressDelay);
    }
    void ShowMessage(QWidget*, TMessageKind kind, const QString& text) override {
        Messages.push_back({kind, text});
    }
    std::optional<std::filesystem::path> OpenFile(QWidget*,
                                                  const TFileDialogSpec& request) override {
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
    bool SetClipboardText(const QString& text) override {
        if (!ClipboardWorks) {
            return false;
        }
        ClipboardText = text;
        return true;
    }
    void ShellOpen(const std::filesystem::path& document) override { Opened.push_back(document); }
    void OpenAddress(const QString& address) override { Addresses.push_back(address); }
    void StartProgram(const std::filesystem::path& program, const QStringList&) override {
        Started.push_back(program);
    }
    void OpenFolderAndSelect(const std::filesystem::path& file) override {
        Selected.push_back(file);
    }
    void OpenInPaintProgram(const std::filesystem::path& file) override { Painted.push_back(file); }
    void Wait(int milliseconds) override { Waits.push_back(milliseconds); }

    [[nodiscard]] TAnswerScope<TModalRunner> DriveModals(TModalRunner runner) {
        return {ModalRunner, std::move(runner)};
    }
    /// Answers modal runs by handing the open dialog, as a `Dialog`, to `drive`; the run's result
    /// is what the dialog's buttons made it.
    template <typename Dialog>
    [[nodiscard]] TAnswerScope<TModalRunner> Drive(std::function<void(Dialog&)> drive) {
        return DriveModals([drive = std::move(drive)](QDialog& dialog) {
            drive(dynamic_cast<Dialog&>(dialog));
            return dialog.result();
        });
    }
    [[nodiscard]] TAnswerScope<TProgressAnswer> AnswerProgress(TProgressAnswer answer) {
        return {ProgressAnswer, std::move(answer)};
    }
    [[nodiscard]] TAnswerScope<int> ProgressAfter(int milliseconds) {
        return {ProgressDelay, milliseconds};
    }

    TModalRunner ModalRunner;
    TProgressAnswer ProgressAnswer;
    int ProgressDelay = TLongWorkProgress::DefaultDelayMilliseconds;
    std::vector<QString> ProgressLabels;

    std::vector<TShownMessage> Messages;
    std::vector<TFileDialogSpec> OpenSpecs;
    std::vector<TFileDialogSpec> SaveSpecs;
    std::deque<std::optional<std::filesystem::path>> OpenAnswers;
    std::deque<std::optional<TSaveChoice>> SaveAnswers;
    std::deque<std::optional<QColor>> ColorAnswers;
    std::optional<QImage> Clipboard;
    bool ClipboardWorks = true;
    std::vector<std::filesystem::path> Opened;
    std::vector<QString> Addresses;
    std::vector<std::filesystem::path> Started;
    std::vector<std::filesystem::path> Selected;
    std::vector<std::filesystem::path> Painted;
    QString ClipboardText;
    std::vector<int> Waits;

private:
    class TAnsweringBox : public IProgressBox {
    public:
        explicit TAnsweringBox(TProgressAnswer answer)
            : fAnswer(std::move(answer)) {}
        bool Report(double fraction) override { return fAnswer(fraction); }

    private:
        TProgressAnswer fAnswer;
    };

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
