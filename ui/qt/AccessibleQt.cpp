// What a screen reader learns beyond Qt's own accessibility: the program's windows
// are windows, a dialog's is a dialog, each reported modal while it is shown
// modally; a label whose text changes as a value (the progress) keeps its name and
// gives its text as its value; the parts Qt adds to a control (scroll bars, a size
// grip) have names too.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QScrollBar>

#include "ui/qt/QtNative.h"

namespace ferrix {

namespace {

class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

// A read-only line of text without caret or selection.
class LiveTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LiveTextAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? Text() : QAccessibleWidget::text(kind);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return Text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Text().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString Text() const { return static_cast<const QLabel*>(widget())->text(); }
};

QAccessibleInterface* ProgramAccessible(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("ferrix::FormWindow"))
        return new WindowAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("ferrix::FormDialog"))
        return new WindowAccessible(widget, QAccessible::Dialog);
    if (className == QLatin1String("QLabel") && widget->property(kLiveTextProperty).toBool())
        return new LiveTextAccessible(static_cast<QLabel*>(widget));
    if (className == QLatin1String("QSizeGrip"))
        return new QAccessibleWidget(widget, QAccessible::Grip);
    return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(ProgramAccessible); }

void NameScrollBars(QAbstractScrollArea* area)
{
    area->verticalScrollBar()->setAccessibleName(QStringLiteral("Vertical scroll bar"));
    area->horizontalScrollBar()->setAccessibleName(QStringLiteral("Horizontal scroll bar"));
}

}  // namespace ferrix
