#include "ui/qt/MemoView.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/qt/MemoAccessible.h"

namespace ferrix {

namespace {

constexpr int kMargin = 4;                // around the text, as a text document's margin
constexpr std::size_t kKeptLayouts = 512;  // lines kept laid out; a screen shows far fewer
constexpr int kAutoScrollMs = 50;          // while a drag selects beyond the view's edge

QString TextOf(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

int ToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

// A menu entry's text with its shortcut, as Qt's own text fields show it.
QString WithShortcut(const QString& text, QKeySequence::StandardKey key)
{
    if (!QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return text;
    return text + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

}  // namespace

MemoView::MemoView(std::shared_ptr<const LineStore> lines, bool wordWrap, QWidget* parent)
    : QAbstractScrollArea(parent), lines_(std::move(lines)), wordWrap_(wordWrap)
{
    InstallMemoAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

MemoView::~MemoView() = default;

// --- layout of single lines -----------------------------------------------------

qreal MemoView::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

// Line `line` laid out at the view's width; kept until TrimLayouts drops it.
const QTextLayout& MemoView::LayoutOf(std::size_t line) const
{
    std::unique_ptr<QTextLayout>& kept = layouts_[line];
    if (kept)
        return *kept;
    kept = std::make_unique<QTextLayout>(TextOf(lines_->Line(line)), font(), viewport());
    QTextOption option;
    option.setWrapMode(wordWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    kept->setTextOption(option);
    kept->setCacheEnabled(true);
    const qreal width = TextWidth();
    qreal y = 0;
    kept->beginLayout();
    for (QTextLine row = kept->createLine(); row.isValid(); row = kept->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    kept->endLayout();
    if (!wordWrap_ && kept->maximumWidth() > widest_) {
        widest_ = kept->maximumWidth();
        if (!widerPending_) {  // the horizontal range grows once the layout in hand is drawn
            widerPending_ = true;
            auto* view = const_cast<MemoView*>(this);
            QMetaObject::invokeMethod(
                view,
                [view] {
                    view->widerPending_ = false;
                    if (view->isVisible())
                        view->UpdateScrollBars();
                },
                Qt::QueuedConnection);
        }
    }
    return *kept;
}

qreal MemoView::HeightOf(std::size_t line) const
{
    const QTextLayout& layout = LayoutOf(line);
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.y() + last.height();
}

int MemoView::RowCount(std::size_t line) const { return LayoutOf(line).lineCount(); }

std::size_t MemoView::BottomLine() const
{
    std::size_t bottom = topLine_;
    qreal y = kMargin - topOffset_;
    for (std::size_t line = topLine_; line < shownLines_; ++line) {
        y += HeightOf(line);
        if (y > viewport()->height())
            break;
        bottom = line;
    }
    return bottom;
}

int MemoView::LineLength(std::size_t line) const { return ToInt(LineStore::Utf16Length(lines_->Line(line))); }

// Forgets the layouts of lines far from the view once many are kept. Called only
// where no layout is in use (painting, a key, new scroll ranges).
void MemoView::TrimLayouts()
{
    if (layouts_.size() <= kKeptLayouts)
        return;
    const std::size_t from = topLine_ > 64 ? topLine_ - 64 : 0;
    std::erase_if(layouts_, [&](const auto& kept) { return kept.first < from || kept.first > topLine_ + 256; });
    if (layouts_.size() > kKeptLayouts)
        layouts_.clear();
}

void MemoView::Relayout()
{
    layouts_.clear();
    widest_ = 0;
    layoutWidth_ = TextWidth();
    if (isVisible())
        UpdateScrollBars();
    viewport()->update();
}

// --- scrolling --------------------------------------------------------------------

// Sets the scroll bars' ranges for the lines in the store: the vertical one counts
// lines, up to the top line of the view that shows the last line at its bottom.
void MemoView::UpdateScrollBars()
{
    TrimLayouts();  // lines that come while the view shows are laid out here, one by one
    shownLines_ = lines_->Count();
    qreal need = viewport()->height() - 2 * kMargin;
    endLine_ = 0;
    endOffset_ = 0;
    for (std::size_t line = shownLines_; line-- > 0;) {
        const qreal height = HeightOf(line);
        if (height >= need) {
            endLine_ = line;
            endOffset_ = height - need;
            break;
        }
        need -= height;
    }
    QScrollBar* bar = verticalScrollBar();
    settingTop_ = true;
    bar->setRange(0, ToInt(endLine_));
    bar->setPageStep(std::max(1, (viewport()->height() - 2 * kMargin) / std::max(1, fontMetrics().lineSpacing())));
    bar->setSingleStep(1);
    settingTop_ = false;
    if (followEnd_ || topLine_ > endLine_ || (topLine_ == endLine_ && topOffset_ > endOffset_))
        SetTop(endLine_, endOffset_);
    else
        SetTop(topLine_, topOffset_);
    QScrollBar* across = horizontalScrollBar();
    const qreal overhang = wordWrap_ ? 0 : widest_ - TextWidth();
    across->setRange(0, std::max(0, static_cast<int>(std::ceil(overhang))));
    across->setPageStep(std::max(1, viewport()->width()));
    across->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void MemoView::SetTop(std::size_t line, qreal offset)
{
    topLine_ = line;
    topOffset_ = offset;
    settingTop_ = true;
    verticalScrollBar()->setValue(ToInt(line));
    settingTop_ = false;
    viewport()->update();
}

bool MemoView::AtEnd() const
{
    return topLine_ > endLine_ || (topLine_ == endLine_ && topOffset_ + 0.5 >= endOffset_);
}

// The scroll bars moved (by the user, the wheel or the keys): a line at the top,
// or the last line at the bottom.
void MemoView::scrollContentsBy(int, int dy)
{
    if (dy != 0 && !settingTop_) {
        topLine_ = static_cast<std::size_t>(verticalScrollBar()->value());
        topOffset_ = topLine_ == endLine_ ? endOffset_ : 0;
        followEnd_ = AtEnd();
    }
    viewport()->update();
}

void MemoView::LinesAdded()
{
    if (!isVisible())
        return;  // counted when the view is shown
    const std::size_t before = shownLines_;
    UpdateScrollBars();
    if (QAccessible::isActive() && before < shownLines_) {
        QString added;
        for (std::size_t line = before; line < shownLines_; ++line)
            added += (line > 0 ? QStringLiteral("\n") : QString()) + TextOf(lines_->Line(line));
        QAccessibleTextInsertEvent event(this, ToInt(lines_->LineOffset(before) - (before > 0 ? 1 : 0)), added);
        QAccessible::updateAccessibility(&event);
    }
}

void MemoView::EnsureVisible(Position position)
{
    if (!isVisible() || position.line >= shownLines_)
        return;
    const QTextLayout& layout = LayoutOf(position.line);
    QTextLine row = layout.lineForTextPosition(position.column);
    if (!row.isValid())
        row = layout.lineAt(layout.lineCount() - 1);
    const qreal rowTop = row.y();
    const qreal rowBottom = row.y() + row.height();
    const qreal height = viewport()->height() - 2 * kMargin;
    if (!wordWrap_) {
        const qreal x = row.cursorToX(position.column);
        QScrollBar* across = horizontalScrollBar();
        if (x < across->value())
            across->setValue(static_cast<int>(x));
        else if (x > across->value() + TextWidth() - 1)
            across->setValue(static_cast<int>(std::ceil(x - TextWidth() + 1)));
    }
    if (position.line < topLine_ || (position.line == topLine_ && rowTop < topOffset_)) {
        SetTop(position.line, rowTop);
        followEnd_ = AtEnd();
        return;
    }
    qreal y = -topOffset_;  // where `position`'s line starts below the view's top
    std::size_t line = topLine_;
    for (; line < position.line && y <= height; ++line)
        y += HeightOf(line);
    if (line == position.line && y + rowBottom <= height)
        return;
    // Below the view: scroll until its row is the bottom one.
    std::size_t top = position.line;
    qreal offset = rowBottom - height;
    for (qreal need = height - rowBottom; need > 0;) {
        if (top == 0) {
            offset = 0;
            break;
        }
        const qreal above = HeightOf(--top);
        offset = above - need;
        need -= above;
    }
    SetTop(top, std::max<qreal>(0, offset));
    followEnd_ = AtEnd();
}

// --- painting and events ------------------------------------------------------------

void MemoView::paintEvent(QPaintEvent* event)
{
    TrimLayouts();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qreal x = kMargin - horizontalScrollBar()->value();
    const qreal bottom = viewport()->height();
    const auto [from, to] = std::minmax(anchor_, cursor_);
    qreal y = kMargin - topOffset_;
    for (std::size_t line = topLine_; line < shownLines_ && y < bottom; ++line) {
        const QTextLayout& layout = LayoutOf(line);
        const qreal height = HeightOf(line);
        if (y + height >= event->rect().top()) {
            QList<QTextLayout::FormatRange> selections;
            if (HasSelection() && from.line <= line && line <= to.line) {
                QTextLayout::FormatRange range;
                range.start = line == from.line ? from.column : 0;
                range.length = (line == to.line ? to.column : LineLength(line)) - range.start;
                range.format.setBackground(palette().brush(QPalette::Highlight));
                range.format.setForeground(palette().brush(QPalette::HighlightedText));
                selections.append(range);
                if (line < to.line) {  // the line break is selected too: a space's width of it
                    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
                    const qreal end = x + last.x() + last.naturalTextWidth();
                    painter.fillRect(QRectF(end, y + last.y(), fontMetrics().horizontalAdvance(u' '), last.height()),
                                     palette().brush(QPalette::Highlight));
                }
            }
            layout.draw(&painter, QPointF(x, y), selections);
            if (hasFocus() && line == cursor_.line)
                layout.drawCursor(&painter, QPointF(x, y), cursor_.column);
        }
        y += height;
    }
}

void MemoView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (wordWrap_ && TextWidth() != layoutWidth_) {
        if (!followEnd_)
            topOffset_ = 0;  // the top line's rows are laid out anew
        Relayout();
    } else if (isVisible()) {
        UpdateScrollBars();
    }
}

void MemoView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (showLastLine_) {
        followEnd_ = true;
        if (lines_->Count() > 0) {
            const Position end{lines_->Count() - 1, LineLength(lines_->Count() - 1)};
            anchor_ = cursor_ = end;
            cursorX_ = -1;
        }
    }
    if (TextWidth() != layoutWidth_)
        Relayout();
    else
        UpdateScrollBars();
    if (showLastLine_)
        SelectionChanged();  // a screen reader learns where the cursor is now
}

void MemoView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Relayout();
}

void MemoView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void MemoView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- positions ------------------------------------------------------------------------

MemoView::Position MemoView::PositionAt(QPointF point) const
{
    if (shownLines_ == 0)
        return {};
    qreal y = kMargin - topOffset_;
    std::size_t line = topLine_;
    for (;;) {
        const qreal height = HeightOf(line);
        if (point.y() < y + height || line + 1 >= shownLines_ || y + height > viewport()->height())
            break;
        y += height;
        ++line;
    }
    const QTextLayout& layout = LayoutOf(line);
    int row = 0;
    while (row + 1 < layout.lineCount() && point.y() - y >= layout.lineAt(row + 1).y())
        ++row;
    const qreal x = point.x() - kMargin + horizontalScrollBar()->value();
    return {line, layout.lineAt(row).xToCursor(x)};
}

QRect MemoView::CharacterRect(Position position) const
{
    if (position.line >= shownLines_ || position.line < topLine_)
        return {};
    qreal y = kMargin - topOffset_;
    for (std::size_t line = topLine_; line < position.line; ++line) {
        y += HeightOf(line);
        if (y > viewport()->height())
            return {};
    }
    const QTextLayout& layout = LayoutOf(position.line);
    QTextLine row = layout.lineForTextPosition(position.column);
    if (!row.isValid())
        return {};
    const qreal x = kMargin - horizontalScrollBar()->value();
    const qreal left = row.cursorToX(position.column);
    const int next = layout.nextCursorPosition(position.column);
    const qreal right = next > position.column ? row.cursorToX(next) : left + fontMetrics().horizontalAdvance(u' ');
    return QRectF(x + left, y + row.y(), right - left, row.height()).toAlignedRect();
}

std::size_t MemoView::OffsetOf(Position position) const
{
    return lines_->LineOffset(position.line) + static_cast<std::size_t>(std::max(0, position.column));
}

MemoView::Position MemoView::PositionOf(std::size_t offset) const
{
    if (lines_->Count() == 0)
        return {};
    const std::size_t line = lines_->LineAt(offset);
    const std::size_t start = lines_->LineOffset(line);
    const int column = offset > start ? ToInt(offset - start) : 0;
    return {line, std::min(column, LineLength(line))};
}

// --- selection ----------------------------------------------------------------------

void MemoView::Select(Position anchor, Position cursor)
{
    const auto valid = [this](Position p) {
        if (lines_->Count() == 0)
            return Position{};
        p.line = std::min(p.line, lines_->Count() - 1);
        p.column = std::clamp(p.column, 0, LineLength(p.line));
        return p;
    };
    anchor_ = valid(anchor);
    cursor_ = valid(cursor);
    cursorX_ = -1;
    viewport()->update();
    SelectionChanged();
}

void MemoView::SelectAll()
{
    if (lines_->Count() == 0)
        return;
    const std::size_t last = lines_->Count() - 1;
    Select({0, 0}, {last, LineLength(last)});
    CopyToSelectionClipboard();
}

QString MemoView::SelectedText() const
{
    const auto [from, to] = std::minmax(anchor_, cursor_);
    QString text;
    if (!HasSelection())
        return text;
    text.reserve(static_cast<qsizetype>(OffsetOf(to) - OffsetOf(from)));
    for (std::size_t line = from.line; line <= to.line; ++line) {
        const QString whole = TextOf(lines_->Line(line));
        const int start = line == from.line ? from.column : 0;
        const int end = line == to.line ? to.column : static_cast<int>(whole.size());
        text += QStringView(whole).mid(start, end - start);
        if (line < to.line)
            text += u'\n';
    }
    return text;
}

void MemoView::Copy() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

// Where the system has a selection clipboard (X11), what is selected is on it.
void MemoView::CopyToSelectionClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void MemoView::SelectionChanged()
{
    if (!QAccessible::isActive())
        return;
    const auto [from, to] = std::minmax(anchor_, cursor_);
    QAccessibleTextSelectionEvent selection(this, ToInt(OffsetOf(from)), ToInt(OffsetOf(to)));
    selection.setCursorPosition(ToInt(OffsetOf(cursor_)));
    QAccessible::updateAccessibility(&selection);
}

QMenu* MemoView::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    // Qt's own texts, so that they read as in every other text field of the desktop.
    QAction* copy = menu->addAction(WithShortcut(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                                 QKeySequence::Copy),
                                    this, [this] { Copy(); });
    copy->setEnabled(HasSelection());
    copy->setObjectName(QStringLiteral("edit-copy"));
    menu->addSeparator();
    QAction* all = menu->addAction(WithShortcut(QCoreApplication::translate("QWidgetTextControl", "Select All"),
                                                QKeySequence::SelectAll),
                                   this, [this] { SelectAll(); });
    all->setEnabled(lines_->Count() > 0);
    all->setObjectName(QStringLiteral("select-all"));
    return menu;
}

void MemoView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- mouse ----------------------------------------------------------------------------

void MemoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    MoveCursor(PositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
    dragging_ = true;
    dragPoint_ = event->position();
    event->accept();
}

void MemoView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    dragPoint_ = event->position();
    MoveCursor(PositionAt(dragPoint_), true);
    if (viewport()->rect().contains(dragPoint_.toPoint()))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(kAutoScrollMs, this);
    event->accept();
}

void MemoView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    autoScroll_.stop();
    CopyToSelectionClipboard();
    event->accept();
}

// A double click selects the word under the pointer.
void MemoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || shownLines_ == 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const Position at = PositionAt(event->position());
    const QString text = TextOf(lines_->Line(at.line));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at.column);
    const qsizetype start = words.isAtBoundary() ? at.column : words.toPreviousBoundary();
    words.setPosition(at.column);
    const qsizetype end = words.toNextBoundary();
    Select({at.line, static_cast<int>(std::max<qsizetype>(0, start))},
           {at.line, static_cast<int>(end < 0 ? text.size() : end)});
    CopyToSelectionClipboard();
    event->accept();
}

// While a drag holds the pointer beyond the top or bottom edge, the view scrolls.
void MemoView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != autoScroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    if (!dragging_) {
        autoScroll_.stop();
        return;
    }
    if (dragPoint_.y() < 0 && (topLine_ > 0 || topOffset_ > 0))
        SetTop(topOffset_ > 0 ? topLine_ : topLine_ - 1, 0);
    else if (dragPoint_.y() > viewport()->height() && !AtEnd())
        SetTop(topLine_ + 1 == endLine_ ? endLine_ : topLine_ + 1, topLine_ + 1 == endLine_ ? endOffset_ : 0);
    followEnd_ = AtEnd();
    MoveCursor(PositionAt(dragPoint_), true);
}

// --- keyboard -----------------------------------------------------------------------

void MemoView::MoveCursor(Position to, bool select)
{
    cursor_ = to;
    if (!select)
        anchor_ = to;
    EnsureVisible(to);
    viewport()->update();
    SelectionChanged();
}

MemoView::Position MemoView::CharStep(Position from, bool forward) const
{
    const int length = LineLength(from.line);
    if (forward) {
        if (from.column < length)
            return {from.line, LayoutOf(from.line).nextCursorPosition(from.column)};
        return from.line + 1 < shownLines_ ? Position{from.line + 1, 0} : from;
    }
    if (from.column > 0)
        return {from.line, LayoutOf(from.line).previousCursorPosition(from.column)};
    return from.line > 0 ? Position{from.line - 1, LineLength(from.line - 1)} : from;
}

MemoView::Position MemoView::WordStep(Position from, bool forward) const
{
    const int length = LineLength(from.line);
    if (forward) {
        if (from.column < length)
            return {from.line, LayoutOf(from.line).nextCursorPosition(from.column, QTextLayout::SkipWords)};
        return from.line + 1 < shownLines_ ? Position{from.line + 1, 0} : from;
    }
    if (from.column > 0)
        return {from.line, LayoutOf(from.line).previousCursorPosition(from.column, QTextLayout::SkipWords)};
    return from.line > 0 ? Position{from.line - 1, LineLength(from.line - 1)} : from;
}

// The position `rows` screen rows below (or above, when negative) `from`, as near
// as it can be to the column the cursor keeps while it moves up and down.
MemoView::Position MemoView::RowStep(Position from, int rows) const
{
    std::size_t line = from.line;
    const QTextLayout* layout = &LayoutOf(line);
    QTextLine current = layout->lineForTextPosition(from.column);
    int row = current.isValid() ? current.lineNumber() : layout->lineCount() - 1;
    const qreal x = cursorX_ >= 0 ? cursorX_ : layout->lineAt(row).cursorToX(from.column);
    for (; rows > 0; --rows) {
        if (row + 1 < layout->lineCount()) {
            ++row;
        } else if (line + 1 < shownLines_) {
            layout = &LayoutOf(++line);
            row = 0;
        } else {
            return {line, LineLength(line)};
        }
    }
    for (; rows < 0; ++rows) {
        if (row > 0) {
            --row;
        } else if (line > 0) {
            layout = &LayoutOf(--line);
            row = layout->lineCount() - 1;
        } else {
            return {0, 0};
        }
    }
    return {line, layout->lineAt(row).xToCursor(x)};
}

// Moves the cursor by the standard keys of a text field, selecting with Shift.
// Returns false for any other key.
bool MemoView::HandleMove(QKeyEvent* event)
{
    if (shownLines_ == 0)
        return false;
    enum class Step { Char, Word, Row, RowStart, RowEnd, Start, End, Page };
    struct Move {
        QKeySequence::StandardKey move, select;
        Step step;
        bool forward;
    };
    static constexpr Move kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::Char, true},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::Char, false},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Step::Word, true},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Step::Word, false},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::Row, true},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::Row, false},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::RowStart, false},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::RowEnd, true},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::Start, false},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::End, true},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::Page, true},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::Page, false},
    };
    for (const Move& move : kMoves) {
        const bool select = event->matches(move.select);
        if (!select && !event->matches(move.move))
            continue;
        const int page = std::max(1, verticalScrollBar()->pageStep() - 1);
        const QTextLine row = LayoutOf(cursor_.line).lineForTextPosition(cursor_.column);
        const qreal keptX = cursorX_;
        Position to = cursor_;
        switch (move.step) {
        case Step::Char: to = CharStep(cursor_, move.forward); break;
        case Step::Word: to = WordStep(cursor_, move.forward); break;
        case Step::Row: to = RowStep(cursor_, move.forward ? 1 : -1); break;
        case Step::Page: to = RowStep(cursor_, move.forward ? page : -page); break;
        case Step::RowStart: to.column = row.isValid() ? row.textStart() : 0; break;
        case Step::RowEnd:
            to.column = row.isValid() ? row.textStart() + row.textLength() : LineLength(cursor_.line);
            if (row.isValid() && to.column > row.textStart() && to.column < LineLength(cursor_.line))
                to.column = LayoutOf(cursor_.line).previousCursorPosition(to.column);  // before the wrap
            break;
        case Step::Start: to = {0, 0}; break;
        case Step::End: to = {shownLines_ - 1, LineLength(shownLines_ - 1)}; break;
        }
        const bool vertical = move.step == Step::Row || move.step == Step::Page;
        const qreal x = vertical && keptX < 0 ? (row.isValid() ? row.cursorToX(cursor_.column) : 0) : keptX;
        MoveCursor(to, select);
        cursorX_ = vertical ? x : -1;
        if (select)
            CopyToSelectionClipboard();
        event->accept();
        return true;
    }
    return false;
}

void MemoView::keyPressEvent(QKeyEvent* event)
{
    TrimLayouts();
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        event->accept();
    } else if (!HandleMove(event)) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

}  // namespace ferrix
