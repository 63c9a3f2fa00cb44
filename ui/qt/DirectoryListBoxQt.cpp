// The directory tree list on Qt: a tree widget, so that a screen reader hears each
// entry's level and whether it is open. The open directories (the root, the
// ancestors, the current one) are expanded and cannot be collapsed; the current
// directory is drawn in bold.
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "ui/DirectoryListBox.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

namespace {

constexpr int kIndent = 12;  // pixels per tree level
constexpr int kItemHeight = 16;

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
        // The style's folders, looked up once: each lookup reads the icon theme.
        closedFolder_ = style()->standardIcon(QStyle::SP_DirClosedIcon);
        openFolder_ = style()->standardIcon(QStyle::SP_DirOpenIcon);
        work_.iconLookups += 2;
    }

    QTreeWidgetItem* Item(int row) const
    {
        return row >= 0 && row < Rows() ? rows_[static_cast<std::size_t>(row)] : nullptr;
    }
    int Rows() const { return static_cast<int>(rows_.size()); }
    int RowOf(const QTreeWidgetItem* item) const
    {
        const auto at = std::find(rows_.begin(), rows_.end(), item);
        return item && at != rows_.end() ? static_cast<int>(at - rows_.begin()) : -1;
    }
    const DirectoryListWork& Work() const { return work_; }

    // Shows `entries` as a tree: each entry below the last one a level up. The
    // subdirectories, all below the current directory, go in at once.
    void ShowEntries(const std::vector<TDirectoryListBox::Entry>& entries, int currentRow, int selectedRow)
    {
        clear();
        rows_.clear();
        rows_.reserve(entries.size());
        std::vector<QTreeWidgetItem*> lastAtLevel;
        QList<QTreeWidgetItem*> subdirectories;
        for (const TDirectoryListBox::Entry& entry : entries) {
            QTreeWidgetItem* item = MakeItem(entry, Rows() == currentRow);
            const auto level = static_cast<std::size_t>(entry.level);
            QTreeWidgetItem* parent = level == 0 || lastAtLevel.size() < level ? nullptr : lastAtLevel[level - 1];
            if (entry.open) {
                if (parent)
                    parent->addChild(item);
                else
                    addTopLevelItem(item);
                item->setExpanded(true);
            } else {
                subdirectories.append(item);
            }
            lastAtLevel.resize(level);
            lastAtLevel.push_back(item);
            rows_.push_back(item);
        }
        if (QTreeWidgetItem* current = Item(currentRow))
            current->addChildren(subdirectories);
        setCurrentItem(Item(selectedRow));
        scrollToItem(Item(selectedRow));
    }

    // Puts the entry at `row` below the current directory, which holds every entry
    // after its own row.
    void ShowInserted(const TDirectoryListBox::Entry& entry, int row, int currentRow)
    {
        QTreeWidgetItem* item = MakeItem(entry, false);
        Item(currentRow)->insertChild(row - currentRow - 1, item);
        rows_.insert(rows_.begin() + row, item);
    }

    void ShowRemoved(int row, int currentRow)
    {
        delete Item(currentRow)->takeChild(row - currentRow - 1);
        rows_.erase(rows_.begin() + row);
    }

    // Calls the control whenever the watch's descriptor `fd` is readable.
    void Listen(std::intptr_t fd)
    {
        if (notifier_) {  // this may run inside its own signal: it goes once that has returned
            notifier_->setEnabled(false);
            notifier_.release()->deleteLater();
        }
        if (fd < 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            ++work_.wakeUps;
            control_.CheckForChanges();
        });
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

    // Enter opens the selected entry and stays here, not clicking the default button;
    // on the current directory's entry, open already, it goes on to the dialog, whose
    // default button gives OK. The keys that would fold or unfold the tree only look
    // for a name, as letters do: the open directories stay open.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            if (RowOf(currentItem()) == control_.CurrentDirectoryRow()) {
                event->ignore();
                return;
            }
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

private:
    // An item for `entry`, not yet in the tree; the current directory's in bold.
    QTreeWidgetItem* MakeItem(const TDirectoryListBox::Entry& entry, bool current)
    {
        auto* item = new QTreeWidgetItem();
        item->setText(0, ToQString(entry.text));
        item->setIcon(0, entry.open ? openFolder_ : closedFolder_);
        item->setData(0, Qt::AccessibleDescriptionRole, current ? LevelText(entry.level, true) : LevelOf(entry.level));
        if (!entry.open)  // it may hold directories: a screen reader hears "collapsed"
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (current) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
        ++work_.rowsMade;
        return item;
    }

    // The text of `level`, made once: the subdirectories share it.
    const QString& LevelOf(int level)
    {
        while (static_cast<int>(levelTexts_.size()) <= level)
            levelTexts_.push_back(LevelText(static_cast<int>(levelTexts_.size()), false));
        return levelTexts_[static_cast<std::size_t>(level)];
    }

    TDirectoryListBox& control_;
    std::vector<QString> levelTexts_;
    std::vector<QTreeWidgetItem*> rows_;  // the items, in the control's row order
    QIcon closedFolder_;
    QIcon openFolder_;
    std::unique_ptr<QSocketNotifier> notifier_;  // on the watch of the current directory
    DirectoryListWork work_;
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

void TDirectoryListBox::ShowInserted(int row) { TreeOf(*this)->ShowInserted(EntryAt(row), row, currentRow_); }

void TDirectoryListBox::ShowRemoved(int row) { TreeOf(*this)->ShowRemoved(row, currentRow_); }

void TDirectoryListBox::Listen(std::intptr_t handle) { TreeOf(*this)->Listen(handle); }

int TDirectoryListBox::SelectedRow() const
{
    const DirectoryTreeWidget* tree = TreeOf(*this);
    return tree->RowOf(tree->currentItem());
}

QTreeWidgetItem* DirectoryEntryItem(const TDirectoryListBox& list, int row) { return TreeOf(list)->Item(row); }

DirectoryListWork WorkOf(const TDirectoryListBox& list) { return TreeOf(list)->Work(); }

}  // namespace ferrix
