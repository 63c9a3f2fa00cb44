/*
 * Hands Qt, through a factory installed once per process, an accessible interface for each
 * MemoView, which answers the text interface's questions by reading the view's LineStore and
 * asking the view for its positions, selection and geometry. Offsets are turned into the view's
 * positions by the view's PositionOf and back by its OffsetOf, and every count is clamped to int,
 * since Qt's offsets are ints. The before and after queries are built on Segment, by stepping one
 * offset past an edge of the segment found. Writes to the selection or the cursor go through the
 * view's Select.
 */
#include "ui/qt/MemoAccessible.h"

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>

#include "ui/qt/MemoView.h"

namespace ferrix {

namespace {

QString TextOf(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The memo's text through Qt's accessibility: offsets count UTF-16 code units over
// all lines joined by "\n", and every answer is made from the lines it touches, so
// that a screen reader's questions cost the same at a million lines as at ten.
class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role is editable text, but state() marks it read-only, so a screen reader treats it as a
    // text field it can read and select in.
    explicit MemoAccessible(MemoView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // Handing back the text interface is what lets Qt reach the text methods below; any other
    // interface type is left to QAccessibleWidget.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is all of the memo's text, joined by line breaks.
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    int characterCount() const override { return Clamp(Lines().TextLength()); }

    QString text(int startOffset, int endOffset) const override
    {
        // Both offsets are clamped into the text and start is kept from passing end, so a negative
        // or reversed range gives an empty string.
        const std::size_t end = std::min<std::size_t>(std::max(0, endOffset), Lines().TextLength());
        std::size_t start = std::min<std::size_t>(std::max(0, startOffset), end);
        QString text;
        if (start == end)
            return text;
        std::size_t line = Lines().LineAt(start);
        std::size_t lineStart = Lines().LineOffset(line);
        while (start < end && line < Lines().Count()) {
            const QString whole = TextOf(Lines().Line(line));
            const auto from = static_cast<qsizetype>(start - lineStart);
            const auto to = static_cast<qsizetype>(std::min<std::size_t>(end - lineStart, whole.size()));
            if (from < to)
                text += QStringView(whole).mid(from, to - from);
            // The one code unit of the line break that follows every line.
            lineStart += static_cast<std::size_t>(whole.size()) + 1;
            if (end >= lineStart && line + 1 < Lines().Count())
                text += u'\n';
            start = lineStart;
            ++line;
        }
        return text;
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override
    {
        return Segment(offset, type, startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        int start = 0, end = 0;
        Segment(offset, type, &start, &end);
        // At the start of the text, or with no boundaries, there is nothing before: an empty range
        // at 0.
        if (start <= 0 || type == QAccessible::NoBoundary) {
            *startOffset = *endOffset = 0;
            return {};
        }
        // The segment that ends where the one holding offset begins.
        return Segment(start - 1, type, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override
    {
        int start = 0, end = 0;
        Segment(offset, type, &start, &end);
        // At the end of the text there is nothing after: an empty range at the character count.
        if (end >= characterCount() || type == QAccessible::NoBoundary) {
            *startOffset = *endOffset = characterCount();
            return {};
        }
        return Segment(end, type, startOffset, endOffset);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // There is at most one selection, index 0, and it is reported from its lower end to its
        // higher one, whichever way it was made.
        if (selectionIndex != 0 || !View()->HasSelection())
            return;
        const MemoView::Position anchor = View()->Anchor();
        const MemoView::Position cursor = View()->Cursor();
        const auto [from, to] = std::minmax(anchor, cursor);
        *startOffset = Clamp(View()->OffsetOf(from));
        *endOffset = Clamp(View()->OffsetOf(to));
    }

    int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }

    // Adding a selection replaces the one there is.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int selectionIndex) override
    {
        // Removing it collapses the selection onto the cursor.
        if (selectionIndex == 0)
            View()->Select(View()->Cursor(), View()->Cursor());
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // startOffset becomes the anchor and endOffset the cursor, so a reversed range puts the
        // cursor at its lower end.
        if (selectionIndex == 0)
            View()->Select(PositionOf(startOffset), PositionOf(endOffset));
    }

    int cursorPosition() const override { return Clamp(View()->OffsetOf(View()->Cursor())); }

    void setCursorPosition(int position) override
    {
        // Collapses the selection at position, then scrolls the cursor into view.
        View()->Select(PositionOf(position), PositionOf(position));
        View()->EnsureVisible(View()->Cursor());
    }

    QRect characterRect(int offset) const override
    {
        const QRect rect = View()->CharacterRect(PositionOf(offset));
        // An empty rectangle, for an offset the view cannot place, is passed on untranslated.
        if (rect.isEmpty())
            return rect;
        // The view answers in viewport coordinates; Qt wants screen coordinates.
        return rect.translated(View()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = View()->viewport()->mapFromGlobal(point);
        // A point outside the viewport is at no offset: -1.
        if (!View()->viewport()->rect().contains(local))
            return -1;
        return Clamp(View()->OffsetOf(View()->PositionAt(local)));
    }

    // Only the start of the substring is brought into view; the end index is not used.
    void scrollToSubstring(int startIndex, int) override { View()->EnsureVisible(PositionOf(startIndex)); }

    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;  // plain text: one run of the same attributes
        *endOffset = characterCount();
        return {};
    }

private:
    MemoView* View() const { return static_cast<MemoView*>(widget()); }
    const LineStore& Lines() const { return View()->Lines(); }
    static int Clamp(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }
    MemoView::Position PositionOf(int offset) const
    {
        // A negative offset is taken as 0.
        return View()->PositionOf(static_cast<std::size_t>(std::max(0, offset)));
    }

    // The piece of text of kind `type` that holds `offset`: a character, a word or a
    // sentence within its line, the line itself with its line break, or everything.
    QString Segment(int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const
    {
        // Until a kind is chosen, the answer is an empty range at offset clamped into the text; an
        // empty store keeps it.
        const int count = characterCount();
        *startOffset = *endOffset = std::clamp(offset, 0, count);
        if (Lines().Count() == 0)
            return {};
        if (type == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = count;
            return text(0, count);
        }
        const auto at = static_cast<std::size_t>(*startOffset);
        const std::size_t line = Lines().LineAt(at);
        const int lineStart = Clamp(Lines().LineOffset(line));
        const QString whole = TextOf(Lines().Line(line));
        const bool lastLine = line + 1 == Lines().Count();
        const int column = static_cast<int>(at) - lineStart;
        // A line and a paragraph are both one stored line with its break. For the lines "ab" and
        // "cd", offset 1 gives 0 to 3, "ab\n"; offset 4 gives 3 to 5, "cd".
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            *startOffset = lineStart;
            *endOffset = lineStart + static_cast<int>(whole.size()) + (lastLine ? 0 : 1);
            return lastLine ? whole : whole + u'\n';
        }
        // The break is a one-unit segment; past the last line's end the range stays empty.
        if (column >= whole.size()) {  // the line break, or the end of the text
            *endOffset = *startOffset + (lastLine ? 0 : 1);
            return lastLine ? QString() : QStringLiteral("\n");
        }
        // Graphemes make a surrogate pair or a base letter with its combining marks one character.
        // Words and sentences are found in the one line only, never across a break.
        const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
                                                       : type == QAccessible::WordBoundary
                                                           ? QTextBoundaryFinder::Word
                                                           : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(kind, whole);
        finder.setPosition(column);
        // An offset already on a boundary starts the segment; otherwise the boundary before it
        // does, with -1 (none) taken as the line's start.
        const qsizetype from = finder.isAtBoundary() ? column : std::max<qsizetype>(0, finder.toPreviousBoundary());
        finder.setPosition(column);
        qsizetype to = finder.toNextBoundary();
        // No boundary after: the segment runs to the line's end.
        if (to < 0)
            to = whole.size();
        *startOffset = lineStart + static_cast<int>(from);
        *endOffset = lineStart + static_cast<int>(to);
        return whole.mid(from, to - from);
    }
};

QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object)
{
    // Only MemoView objects, matched by class name, get this interface; nullptr lets Qt try its
    // other factories or its own.
    if (className == QLatin1String(MemoView::staticMetaObject.className()) && object && object->isWidgetType())
        return new MemoAccessible(static_cast<MemoView*>(object));
    return nullptr;
}

}  // namespace

void InstallMemoAccessibility()
{
    // The function-local static runs its initializer once, so the factory is installed at most
    // once however many views are made.
    static const bool installed = [] {
        QAccessible::installFactory(MemoAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace ferrix
