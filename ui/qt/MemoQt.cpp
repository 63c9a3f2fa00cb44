// The memo on Qt: a read-only QPlainTextEdit, one block per line.
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>

#include "ui/Memo.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

namespace {

QPlainTextEdit* EditorOf(const TMemo& memo) { return static_cast<QPlainTextEdit*>(WidgetOf(memo)); }

// A memo that can open on its newest lines.
class MemoWidget : public QPlainTextEdit {
public:
    MemoWidget(bool showLastLine, QWidget* parent) : QPlainTextEdit(parent), showLastLine_(showLastLine) {}

protected:
    // The caret and the view go to the end, so that both the eye and a screen reader start there.
    void showEvent(QShowEvent* event) override
    {
        QPlainTextEdit::showEvent(event);
        if (!showLastLine_)
            return;
        moveCursor(QTextCursor::End);
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());  // the whole last line, not a part
    }

private:
    bool showLastLine_;
};

}  // namespace

QWidget* CreateMemoWidget(TMemo& memo, QWidget* parent)
{
    const ControlSpec& spec = memo.Spec();
    auto* editor = new MemoWidget(spec.options & ShowLastLine, parent);
    editor->setReadOnly(spec.options & ReadOnly);
    editor->setUndoRedoEnabled(false);  // nobody can undo what a read-only memo is given
    editor->setLineWrapMode((spec.options & WordWrap) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const Qt::ScrollBarPolicy bars = (spec.options & ScrollBars) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    editor->setVerticalScrollBarPolicy(bars);
    editor->setHorizontalScrollBarPolicy(bars);
    NameScrollBars(editor);
    return editor;
}

void TMemo::AddLine(std::string_view line)
{
    // A hidden memo lays the new line out when it is shown, not now: shaping the
    // text of each line costs more than copying a small file.
    QPlainTextEdit* editor = EditorOf(*this);
    QAbstractTextDocumentLayout* layout = editor->document()->documentLayout();
    const bool hidden = !editor->isVisible();
    const bool wasBlocked = hidden ? layout->blockSignals(true) : false;
    editor->appendPlainText(ToQString(line));
    if (hidden)
        layout->blockSignals(wasBlocked);
}

int TMemo::LineCount() const
{
    const QTextDocument* document = EditorOf(*this)->document();
    return document->isEmpty() ? 0 : document->blockCount();
}

std::string TMemo::Line(int index) const
{
    return ToUtf8(EditorOf(*this)->document()->findBlockByNumber(index).text());
}

}  // namespace ferrix
