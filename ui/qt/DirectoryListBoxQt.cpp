// The directory tree list on Qt: a list widget whose entries are indented by level.
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "ui/DirectoryListBox.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

namespace {

constexpr int kIndent = 12;  // pixels per tree level
constexpr int kItemHeight = 16;
constexpr int kLevelRole = Qt::UserRole + 1;

// Draws each entry shifted right by its tree level.
class TreeIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented(option);
        indented.rect.setLeft(option.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + Indent(index), kItemHeight};
    }

private:
    static int Indent(const QModelIndex& index) { return index.data(kLevelRole).toInt() * kIndent; }
};

// Opening an entry (a double click, or Enter) goes to the control; selecting one alone changes nothing.
class DirectoryListWidget : public QListWidget {
public:
    DirectoryListWidget(TDirectoryListBox& control, QWidget* parent) : QListWidget(parent), control_(control)
    {
        setItemDelegate(new TreeIndentDelegate(this));
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        const QListWidgetItem* entry = itemAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !entry) {
            QListWidget::mouseDoubleClickEvent(event);
            return;
        }
        event->accept();
        control_.OpenEntry(row(entry));
    }

    // Enter opens the selected entry and stays here, not clicking the default button.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            event->accept();
            control_.OpenEntry(currentRow());
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    TDirectoryListBox& control_;
};

}  // namespace

QWidget* CreateDirectoryListWidget(TDirectoryListBox& control, NativeComponent&, QWidget* parent)
{
    return new DirectoryListWidget(control, parent);
}

void TDirectoryListBox::ShowEntries()
{
    auto* list = static_cast<QListWidget*>(WidgetOf(*this));
    list->clear();
    for (const Entry& entry : entries_) {
        auto* item = new QListWidgetItem(
            list->style()->standardIcon(entry.open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
            ToQString(entry.text), list);
        item->setData(kLevelRole, entry.level);
    }
    list->setCurrentRow(currentRow_);
    list->scrollToItem(list->item(currentRow_));
}

int TDirectoryListBox::SelectedRow() const { return static_cast<QListWidget*>(WidgetOf(*this))->currentRow(); }

}  // namespace ferrix
