// The hosting dialog: the link's text and target, typed or picked from the built-in service tree
// shown in the expanded state.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace qv {

class TFormConfigH : public QDialog {
    Q_OBJECT
public:
    static constexpr int CompactWidth = 257;
    static constexpr int CompactHeight = 118;
    static constexpr int ExpandedWidth = 465;
    static constexpr int ExpandedHeight = 209;
    /// How far the dialog moves up when it expands (and down when it shrinks).
    static constexpr int ExpandShift = 91;

    explicit TFormConfigH(QWidget* parent = nullptr);

    /// Fills the two fields (the link text and the target).
    void SetLink(const QString& name, const QString& target);

    void FormCreate();
    void ButtonMoreClick();
    void TreeView1Click();
    void ButtonOKClick();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditName = nullptr;
    QLineEdit* EditURL = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonMore = nullptr;

private:
    void SetClientSize(int width, int height);
};

} // namespace qv
