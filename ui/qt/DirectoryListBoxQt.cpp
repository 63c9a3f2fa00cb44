// The directory tree list on Qt: a tree widget, so that a screen reader hears each
// entry's level and whether it is open. The open directories (the root, the
// ancestors, the current one) are expanded and cannot be collapsed; the current
// directory is drawn in bold.
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include "ui/DirectoryListBox.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

namespace {

constexpr int kIndent = 12;  // pixels per tree level
constexpr int kItemHeight = 16;
constexpr int kRowRole = Qt::UserRole + 1;
constexpr int kWatchInterval = 500;  // milliseconds between two looks at the current directory

// Every entry one fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

// What a screen reader says after an entry's name: Qt's bridge to it cannot tell a
// tree item's level, so the entry's description does (the root is level 1).
QString LevelText(int level, bool current)
{
    const QString text = QStringLiteral("level %1").arg(level + 1);
    return current ? QStringLiteral("current directory, ") + text : text;
}

// Opening an entry (a double click, or Enter) goes to the control; selecting one alone
// changes nothing. The entries are those of TDirectoryListBox, row by row.
class DirectoryTreeWidget : public QTreeWidget {
public:
    DirectoryTreeWidget(TDirectoryListBox& control, QWidget* parent) : QTreeWidget(parent), control_(control)
    {
        setItemDelegate(new FixedHeightDelegate(this));
        setHeaderHidden(true);
        setColumnCount(1);
        setHeaderLabel(QStringLiteral("Directory"));  // hidden; a screen reader still names the column
        setIndentation(kIndent);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        setUniformRowHeights(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        NameScrollBars(this);
        watchTimer_.setInterval(kWatchInterval);
        QObject::connect(&watchTimer_, &QTimer::timeout, [this] { control_.CheckForChanges(); });
    }

    QTreeWidgetItem* Item(int row) const
    {
        return row >= 0 && row < Rows() ? rows_[static_cast<std::size_t>(row)] : nullptr;
    }
    int Rows() const { return static_cast<int>(rows_.size()); }
    int RowOf(const QTreeWidgetItem* item) const { return item ? item->data(0, kRowRole).toInt() : -1; }

    // Shows `entries` as a tree: each entry below the last one a level up.
    void ShowEntries(const std::vector<TDirectoryListBox::Entry>& entries, int currentRow, int selectedRow)
    {
        clear();
        rows_.clear();
        std::vector<QTreeWidgetItem*> lastAtLevel;
        for (const TDirectoryListBox::Entry& entry : entries) {
            const auto level = static_cast<std::size_t>(entry.level);
            auto* item = level == 0 || lastAtLevel.size() < level ? new QTreeWidgetItem(this)
                                                                   : new QTreeWidgetItem(lastAtLevel[level - 1]);
            item->setText(0, ToQString(entry.text));
            item->setIcon(0, style()->standardIcon(entry.open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
            item->setData(0, kRowRole, Rows());
            item->setData(0, Qt::AccessibleDescriptionRole, LevelText(entry.level, Rows() == currentRow));
            if (entry.open)
                item->setExpanded(true);
            else  // it may hold directories: a screen reader hears "collapsed"
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            lastAtLevel.resize(level);
            lastAtLevel.push_back(item);
            rows_.push_back(item);
        }
        if (QTreeWidgetItem* current = Item(currentRow)) {
            QFont bold = current->font(0);
            bold.setBold(true);
            current->setFont(0, bold);
        }
        setCurrentItem(Item(selectedRow));
        scrollToItem(Item(selectedRow));
    }

protected:
    // No branch lines or arrows: the indentation alone shows the tree.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QTreeWidgetItem* entry = itemAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !entry) {
            QTreeWidget::mouseDoubleClickEvent(event);
            return;
        }
        event->accept();
        control_.OpenEntry(RowOf(entry));
    }

    // Enter opens the selected entry and stays here, not clicking the default button.
    // The keys that would fold or unfold the tree only look for a name, as letters do:
    // the open directories stay open.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            event->accept();
            control_.OpenEntry(RowOf(currentItem()));
            return;
        }
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus || event->key() == Qt::Key_Asterisk) {
            event->accept();
            keyboardSearch(event->text());
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QTreeWidget::showEvent(event);
        watchTimer_.start();
    }

    void hideEvent(QHideEvent* event) override
    {
        watchTimer_.stop();
        QTreeWidget::hideEvent(event);
    }

private:
    TDirectoryListBox& control_;
    std::vector<QTreeWidgetItem*> rows_;  // the items, in the control's row order
    QTimer watchTimer_;
};

DirectoryTreeWidget* TreeOf(const TDirectoryListBox& list)
{
    return static_cast<DirectoryTreeWidget*>(WidgetOf(list));
}

}  // namespace

QWidget* CreateDirectoryListWidget(TDirectoryListBox& control, NativeComponent&, QWidget* parent)
{
    return new DirectoryTreeWidget(control, parent);
}

void TDirectoryListBox::ShowEntries(int selectedRow) { TreeOf(*this)->ShowEntries(entries_, currentRow_, selectedRow); }

int TDirectoryListBox::SelectedRow() const
{
    const DirectoryTreeWidget* tree = TreeOf(*this);
    return tree->RowOf(tree->currentItem());
}

QTreeWidgetItem* DirectoryEntryItem(const TDirectoryListBox& list, int row) { return TreeOf(list)->Item(row); }

}  // namespace ferrix
