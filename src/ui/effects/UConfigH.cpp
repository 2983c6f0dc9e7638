/*
 * Lets the user type a link's text and target or pick them from a tree of hosting services. The
 * constructor places the controls at fixed positions and calls FormCreate, which fills the tree
 * from HostingNodes and stores each node's position in its item. A click on an item uses that
 * position to fill both fields, and the More button switches between two fixed window sizes.
 */
#include "ui/effects/UConfigH.h"

#include "core/app/HostingServices.h"
#include "ui/common/Place.h"
#include "ui/common/ProgramFont.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace qv {

namespace {

constexpr int kPositionRole = Qt::UserRole;
constexpr int kGroupRole = Qt::UserRole + 1;

// Passes the size explicitly because a string_view need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TFormConfigH::TFormConfigH(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral(" Configure Image Host"));
    setFont(ProgramFont());
    Label1 = Place<QLabel>(this, 8, 6, 241, 16, QStringLiteral("Text to appear on link :"));
    EditName = Place<QLineEdit>(this, 8, 22, 241, 21);
    EditName->setMaxLength(static_cast<int>(kMaxLinkTextLength));
    Label2 = Place<QLabel>(this, 8, 44, 241, 16, QStringLiteral("URL or application to launch :"));
    EditURL = Place<QLineEdit>(this, 8, 60, 241, 21);

    TreeView1 = Place<QTreeWidget>(this, 260, 8, 197, 193);
    TreeView1->setHeaderHidden(true);
    TreeView1->hide();

    ButtonOK = Place<QPushButton>(this, 8, 85, 75, 25, QStringLiteral("OK"));
    ButtonOK->setDefault(true);
    ButtonCancel = Place<QPushButton>(this, 91, 85, 75, 25, QStringLiteral("Cancel"));
    ButtonCancel->setAutoDefault(false);
    ButtonMore = Place<QPushButton>(this, 174, 85, 75, 25, QStringLiteral("More \u00BB"));
    ButtonMore->setAutoDefault(false);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormConfigH::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonMore, &QPushButton::clicked, this, &TFormConfigH::ButtonMoreClick);
    connect(TreeView1, &QTreeWidget::itemClicked, this, &TFormConfigH::TreeView1Click);
    FormCreate();
}

// Turns the flat node list into two levels: a group becomes a top-level row and the nodes after it
// its children, until the next group. Group, a, b, group, c gives a and b under the first and c
// under the second. Nodes before any group stay at the top level.
void TFormConfigH::FormCreate() {
    SetClientSize(CompactWidth, CompactHeight);
    QTreeWidgetItem* group = nullptr;
    const auto nodes = HostingNodes();
    for (std::size_t position = 0; position < nodes.size(); ++position) {
        const THostingNode& node = nodes[position];
        auto* item = node.IsGroup || group == nullptr ? new QTreeWidgetItem(TreeView1)
                                                      : new QTreeWidgetItem(group);
        if (node.IsGroup) {
            group = item;
        }
        item->setText(0, Text(node.Caption));
        item->setData(0, kPositionRole, static_cast<int>(position));
        item->setData(0, kGroupRole, node.IsGroup);
    }
    TreeView1->expandAll();
}

void TFormConfigH::SetLink(const QString& name, const QString& target) {
    // A longer name from the settings file is shown whole, so OK alone never shortens it; typing
    // cannot make it longer.
    EditName->setMaxLength(
        std::max(static_cast<int>(kMaxLinkTextLength), static_cast<int>(name.size())));
    // setText cuts its text to the current limit, so the limit has to be raised before this.
    EditName->setText(name);
    EditURL->setText(target);
}

void TFormConfigH::SetClientSize(int width, int height) {
    setFixedSize(width, height);
}

void TFormConfigH::ButtonMoreClick() {
    // The width itself records the state: 257 is compact and 465 expanded, so the two constants
    // must stay on either side of 260.
    if (width() < 260) {
        ButtonMore->setText(QStringLiteral("Less \u00AB"));
        // The shift of 91 equals the growth in height, 209 - 118, so the bottom edge stays where
        // it was.
        move(pos() - QPoint(0, ExpandShift));
        SetClientSize(ExpandedWidth, ExpandedHeight);
        ButtonOK->move(ButtonOK->x(), 145);
        ButtonCancel->move(8, 176);
        ButtonMore->move(ButtonMore->x(), 176);
        TreeView1->show();
        TreeView1->setFocus();
    } else {
        TreeView1->hide();
        ButtonMore->setText(QStringLiteral("More \u00BB"));
        SetClientSize(CompactWidth, CompactHeight);
        ButtonOK->move(ButtonOK->x(), 85);
        ButtonCancel->move(91, 85);
        ButtonMore->move(ButtonMore->x(), 85);
        move(pos() + QPoint(0, ExpandShift));
    }
}

// Group rows and deselected rows leave the fields as they are.
void TFormConfigH::TreeView1Click() {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (item == nullptr || !item->isSelected() || item->data(0, kGroupRole).toBool()) {
        return;
    }
    EditURL->setText(item->text(0));
    // The stored position is an index into HostingNodes, not a row within the group.
    EditName->setText(
        Text(HostingLinkText(static_cast<std::size_t>(item->data(0, kPositionRole).toInt()))));
}

void TFormConfigH::ButtonOKClick() {
    accept();
}

} // namespace qv
