#include "ui/qt/MemoView.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/qt/MemoAccessible.h"

namespace ferrix {

namespace {

constexpr int kMargin = 4;          // around the text, as a text document's margin
constexpr int kAutoScrollMs = 50;   // while a drag selects beyond the view's edge
// The model's unit: 1/64 pixel, as Qt places text at fractions of a pixel.
constexpr int kUnit = 64;

int ToUnits(qreal pixels) { return static_cast<int>(std::floor(pixels * kUnit + 0.5)); }
qreal ToPixels(int units) { return static_cast<qreal>(units) / kUnit; }

QString TextOf(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString TextOf(std::u16string_view utf16)
{
    return QString(reinterpret_cast<const QChar*>(utf16.data()), static_cast<qsizetype>(utf16.size()));
}

int ToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

// A menu entry's text with its shortcut, as Qt's own text fields show it.
QString WithShortcut(const QString& text, QKeySequence::StandardKey key)
{
    if (!QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return text;
    return text + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

}  // namespace

void QtTextMeasure::SetFont(const QFont& font)
{
    font_ = font;
    QTextLayout sample(QStringLiteral("X"), font);  // a row as Qt lays it out (its height rounded up)
    sample.beginLayout();
    const QTextLine row = sample.createLine();
    sample.endLayout();
    rowHeight_ = std::max(1, ToUnits(row.height()));
    ascent_ = row.ascent();
    descent_ = row.descent();
}

// The line laid out in one row by Qt (shaping, kerning, fallback fonts) and read
// back at every code unit.
void QtTextMeasure::Advances(std::u16string_view text, int* x) const
{
    QTextLayout layout(TextOf(text), font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    layout.endLayout();
    for (std::size_t i = 0; i <= text.size(); ++i)
        x[i] = row.isValid() ? ToUnits(row.cursorToX(static_cast<int>(i))) : 0;
}

MemoView::MemoView(std::shared_ptr<const LineStore> lines, bool wordWrap, QWidget* parent)
    : QAbstractScrollArea(parent), lines_(lines), model_(std::move(lines), wordWrap, kMargin * kUnit, kMargin * kUnit)
{
    InstallMemoAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measure_.SetFont(font());
    model_.SetMeasure(&measure_);
}

MemoView::~MemoView() = default;

// --- the model and the widget in step -------------------------------------------------

// The font or the width changed: every line is laid out anew.
void MemoView::Relayout()
{
    measure_.SetFont(font());
    model_.SetMeasure(&measure_);
    TakeInLines();
}

void MemoView::TakeInLines()
{
    model_.Resize(viewport()->width() * kUnit, viewport()->height() * kUnit);
    if (isVisible())
        model_.TakeInLines();
    Sync();
}

void MemoView::Sync()
{
    SyncBars();
    viewport()->update();
}

// The vertical bar counts lines up to the top line of the view that shows the last
// line at its bottom; the horizontal one counts pixels of the widest line laid out.
void MemoView::SyncBars()
{
    settingBars_ = true;
    QScrollBar* down = verticalScrollBar();
    down->setRange(0, ToInt(model_.EndLine()));
    down->setPageStep(std::max(1, (viewport()->height() - 2 * kMargin) / std::max(1, fontMetrics().lineSpacing())));
    down->setSingleStep(1);
    down->setValue(ToInt(model_.TopLine()));
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, HorizontalRange());
    across->setPageStep(std::max(1, viewport()->width()));
    across->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
    across->setValue(static_cast<int>(std::ceil(ToPixels(model_.Left()))));
    settingBars_ = false;
}

// The scroll bars moved (by the user, the wheel or the keys): a line at the top, or
// the last line at the bottom; sideways by pixels.
void MemoView::scrollContentsBy(int dx, int dy)
{
    if (!settingBars_) {
        if (dy != 0)
            model_.ScrollTo(static_cast<std::size_t>(verticalScrollBar()->value()));
        if (dx != 0)
            model_.ScrollSideways(horizontalScrollBar()->value() * kUnit);
    }
    viewport()->update();
}

void MemoView::LinesAdded()
{
    if (!isVisible())
        return;  // counted when the view is shown
    const std::size_t before = model_.ShownLines();
    model_.TakeInLines();
    Sync();
    const std::size_t after = model_.ShownLines();
    if (QAccessible::isActive() && before < after) {
        QString added;
        for (std::size_t line = before; line < after; ++line)
            added += (line > 0 ? QStringLiteral("\n") : QString()) + TextOf(lines_->Line(line));
        QAccessibleTextInsertEvent event(this, ToInt(lines_->LineOffset(before) - (before > 0 ? 1 : 0)), added);
        QAccessible::updateAccessibility(&event);
    }
}

void MemoView::EnsureVisible(Position position)
{
    if (!isVisible())
        return;
    model_.EnsureVisible(position);
    Sync();
}

// --- painting and events ------------------------------------------------------------

// Row `row` of `line` with its top at `y` (in the model's units).
void MemoView::DrawRow(QPainter& painter, const MemoLine& line, int row, int y,
                       const MemoModel::LineSelection& selected)
{
    const int start = line.rowStarts[row];
    const int end = line.RowEnd(row);
    const qreal left = ToPixels(model_.TextLeft());
    const qreal top = ToPixels(y);
    const qreal height = ToPixels(model_.RowHeight());
    const qreal baseline = top + measure_.Ascent();
    const auto x = [&](int column) { return left + ToPixels(line.x[column] - line.x[start]); };
    const auto text = std::u16string_view(line.text);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPointF(left, baseline), TextOf(text.substr(start, end - start)));
    const int from = std::max(selected.from, start);
    const int to = std::min(selected.to, end);
    if (from < to) {
        painter.fillRect(QRectF(x(from), top, x(to) - x(from), height), palette().brush(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(QPointF(x(from), baseline), TextOf(text.substr(from, to - from)));
    }
    if (row + 1 == line.Rows() && selected.lineBreak)  // a selected line break: a space's width of it
        painter.fillRect(QRectF(x(end), top, fontMetrics().horizontalAdvance(u' '), height),
                         palette().brush(QPalette::Highlight));
}

int MemoView::HorizontalRange() const
{
    return std::max(0, static_cast<int>(std::ceil(ToPixels(model_.ContentWidth()) - viewport()->width())));
}

void MemoView::paintEvent(QPaintEvent* event)
{
    model_.Trim();
    QPainter painter(viewport());
    const int bottom = viewport()->height() * kUnit;
    const int height = model_.RowHeight();
    const int from = event->rect().top() * kUnit;
    int y = model_.FirstLineTop();
    for (std::size_t line = model_.TopLine(); line < model_.ShownLines() && y < bottom; ++line) {
        const MemoLine& layout = model_.LayoutOf(line);
        const MemoModel::LineSelection selected = model_.SelectionIn(line);
        for (int row = 0; row < layout.Rows(); ++row, y += height)
            if (y + height >= from && y < bottom)
                DrawRow(painter, layout, row, y, selected);
    }
    if (hasFocus()) {
        if (const auto at = model_.CharPoint(model_.Cursor())) {
            // As Qt's text fields draw it: the pixels under it inverted, where the screen can.
            if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
                painter.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter.fillRect(QRectF(ToPixels(at->x), ToPixels(at->y), 1, measure_.Ascent() + measure_.Descent()),
                             palette().color(QPalette::Text));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (HorizontalRange() != horizontalScrollBar()->maximum() && !barsPending_) {
        barsPending_ = true;  // the horizontal range grows once this painting is done
        QMetaObject::invokeMethod(
            this,
            [this] {
                barsPending_ = false;
                if (isVisible())
                    SyncBars();
            },
            Qt::QueuedConnection);
    }
}

void MemoView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    TakeInLines();
}

void MemoView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    model_.Resize(viewport()->width() * kUnit, viewport()->height() * kUnit);
    if (showLastLine_)
        model_.GoToEnd();
    else
        model_.TakeInLines();
    Sync();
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
    return model_.PositionAt({ToUnits(point.x()), ToUnits(point.y())});
}

QRect MemoView::CharacterRect(Position position) const
{
    if (position.line >= model_.ShownLines())
        return {};
    const auto at = model_.CharPoint(position);
    if (!at)
        return {};
    const MemoLine& line = model_.LayoutOf(position.line);
    const int column = std::clamp(position.column, 0, line.Length());
    int next = column + 1;
    if (next < line.Length() && line.text[next] >= 0xDC00 && line.text[next] <= 0xDFFF)
        ++next;  // a surrogate pair is one character
    const qreal width = column < line.Length() ? ToPixels(line.x[next] - line.x[column])
                                               : fontMetrics().horizontalAdvance(u' ');
    return QRectF(ToPixels(at->x), ToPixels(at->y), width, ToPixels(model_.RowHeight())).toAlignedRect();
}

// --- selection ----------------------------------------------------------------------

void MemoView::Select(Position anchor, Position cursor)
{
    model_.Select(anchor, cursor);
    viewport()->update();
    SelectionChanged();
}

void MemoView::SelectAll()
{
    if (lines_->Count() == 0)
        return;
    model_.SelectAll();
    viewport()->update();
    SelectionChanged();
    CopyToSelectionClipboard();
}

QString MemoView::SelectedText() const { return TextOf(std::u16string_view(model_.SelectedText(u"\n"))); }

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
    const auto anchor = Anchor(), cursor = Cursor();  // std::minmax answers with references: no temporaries
    const auto [from, to] = std::minmax(anchor, cursor);
    QAccessibleTextSelectionEvent selection(this, ToInt(OffsetOf(from)), ToInt(OffsetOf(to)));
    selection.setCursorPosition(ToInt(OffsetOf(cursor)));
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

// A double click selects the word under the pointer (or its run of spaces, or its one character).
void MemoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || model_.ShownLines() == 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    model_.SelectWord(PositionAt(event->position()));
    viewport()->update();
    SelectionChanged();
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
    model_.DragScroll(ToUnits(dragPoint_.y()));
    MoveCursor(PositionAt(dragPoint_), true);
}

// --- keyboard -----------------------------------------------------------------------

void MemoView::MoveCursor(Position to, bool select)
{
    model_.MoveCursor(to, select);
    Sync();
    SelectionChanged();
}

// Moves the cursor by the standard keys of a text field, selecting with Shift.
// Returns false for any other key.
bool MemoView::HandleMove(QKeyEvent* event)
{
    struct Move {
        QKeySequence::StandardKey move, select;
        MemoMove step;
    };
    static constexpr Move kMoves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, MemoMove::CharNext},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, MemoMove::CharPrevious},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, MemoMove::WordNext},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, MemoMove::WordPrevious},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, MemoMove::RowDown},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, MemoMove::RowUp},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, MemoMove::RowStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, MemoMove::RowEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, MemoMove::Start},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, MemoMove::End},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, MemoMove::PageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, MemoMove::PageUp},
    };
    for (const Move& move : kMoves) {
        const bool select = event->matches(move.select);
        if (!select && !event->matches(move.move))
            continue;
        if (!model_.Move(move.step, select))
            return false;
        Sync();
        SelectionChanged();
        if (select)
            CopyToSelectionClipboard();
        event->accept();
        return true;
    }
    return false;
}

void MemoView::keyPressEvent(QKeyEvent* event)
{
    model_.Trim();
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
