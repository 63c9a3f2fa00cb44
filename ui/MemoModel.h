// What the memo's view does, written once for every back end: which lines are in
// view, how a line wraps given the widths its back end measures, following the
// end, scrolling both ways, the cursor and the selection, and the steps of the
// keys. A back end measures text, draws the rows it is given and forwards input;
// all lengths here are in the back end's unit (pixels, or a fraction of one where
// the toolkit places text finer) from the view's client area's top left corner.
#pragma once

#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/LineStore.h"

namespace ferrix {

// The back end's measure of text in the view's font.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Fills x[i] (i from 0 to text.size(), x[0] = 0) with the width of the first i
    // code units of `text` drawn as one run.
    virtual void Advances(std::u16string_view text, int* x) const = 0;
    // The height of one screen row.
    virtual int RowHeight() const = 0;
};

// A place in the text: a line and a column in it, in UTF-16 code units.
struct MemoPosition {
    std::size_t line = 0;
    int column = 0;
    auto operator<=>(const MemoPosition&) const = default;
};

// One line as the view shows it: its text, where each of its units ends, and where
// each screen row starts.
struct MemoLine {
    std::u16string text;
    std::vector<int> x;          // x[i]: the width of the first i code units
    std::vector<int> rowStarts;  // the first is 0
    int Rows() const { return static_cast<int>(rowStarts.size()); }
    int Length() const { return static_cast<int>(text.size()); }
    int RowEnd(int row) const { return row + 1 < Rows() ? rowStarts[row + 1] : Length(); }
    int RowOf(int column) const;
    // The x of `column` from the start of its row.
    int XOf(int column) const { return x[column] - x[rowStarts[RowOf(column)]]; }
};

// The steps of the keys that move the cursor (with Shift they select).
enum class MemoMove { CharNext, CharPrevious, WordNext, WordPrevious, RowDown, RowUp, PageDown, PageUp,
                      RowStart, RowEnd, Start, End };

class MemoModel {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    // The selected columns of a line, and whether its line break is selected too.
    struct LineSelection {
        int from = 0;
        int to = 0;
        bool lineBreak = false;
    };

    // `marginX` beside the text and `marginY` above and below it.
    MemoModel(std::shared_ptr<const LineStore> lines, bool wordWrap, int marginX, int marginY);

    const LineStore& Lines() const { return *lines_; }
    bool WordWrap() const { return wordWrap_; }

    // The measure (kept by the back end while the model lives); every line is laid
    // out anew with it. Then, and after Resize, TakeInLines puts the view in order.
    void SetMeasure(const TextMeasure* measure);
    int RowHeight() const { return rowHeight_; }
    // The client area's size; a new width lays wrapped lines out anew.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Takes in the lines added to the store since the last call (a view that is
    // not on screen need not call it) and finds the end anew; follows the end if it
    // did before.
    void TakeInLines();
    // How many lines the view accounts for.
    std::size_t ShownLines() const { return shownLines_; }
    // The view follows the end again, and the cursor goes to the end of the last line.
    void GoToEnd();

    // Vertically: the first line in view and how far into it the view starts; the
    // top line when the last line is at the bottom; the last line wholly in view.
    std::size_t TopLine() const { return topLine_; }
    int TopOffset() const { return topOffset_; }
    std::size_t EndLine() const { return endLine_; }
    std::size_t BottomLine() const;
    bool AtEnd() const;
    // Line `line` at the top, or the last line at the bottom.
    void ScrollTo(std::size_t line);
    // By `lines` lines, down when positive.
    void ScrollBy(long long lines);
    // The rows a page key moves by.
    int PageRows() const;

    // Sideways (when not wrapping): the width of the widest line laid out so far with
    // the margins, and how far the view is scrolled.
    int ContentWidth() const;
    int Left() const { return xOffset_; }
    void ScrollSideways(int x);

    // Line `line` laid out; kept until Trim forgets it.
    const MemoLine& LayoutOf(std::size_t line) const;
    std::size_t LaidOutLines() const { return layouts_.size(); }
    // Forgets the layouts of lines far from the view once many are kept; only where
    // no layout is in use.
    void Trim();
    // Where the text of the view starts in x (scrolled sideways or not), and the top
    // of the first line in view.
    int TextLeft() const { return marginX_ - xOffset_; }
    int FirstLineTop() const { return marginY_ - topOffset_; }
    int TextWidth() const;

    // The left edge of the character at `p` and the top of its row; none out of view.
    std::optional<Point> CharPoint(MemoPosition p) const;
    // The position nearest to `point`.
    MemoPosition PositionAt(Point point) const;
    // Scrolls so that `p` is in view.
    void EnsureVisible(MemoPosition p);

    // The selection runs from the anchor to the cursor.
    MemoPosition Anchor() const { return anchor_; }
    MemoPosition Cursor() const { return cursor_; }
    bool HasSelection() const { return anchor_ != cursor_; }
    // Both clamped into the text.
    void Select(MemoPosition anchor, MemoPosition cursor);
    void SelectAll();
    // The word under `at`, or its run of spaces, or its one character.
    void SelectWord(MemoPosition at);
    LineSelection SelectionIn(std::size_t line) const;
    // The selected text, its lines joined by `lineBreak`.
    std::u16string SelectedText(std::u16string_view lineBreak) const;

    // The cursor to `to` (the selection with it when `select`), in view.
    void MoveCursor(MemoPosition to, bool select);
    // A key's step; false when there is nothing to move in.
    bool Move(MemoMove move, bool select);
    // A drag held beyond the top or bottom edge at `pointerY`: one line further.
    void DragScroll(int pointerY);

    // Text positions as a screen reader counts them (see LineStore::LineOffset).
    std::size_t OffsetOf(MemoPosition p) const;
    MemoPosition PositionOf(std::size_t offset) const;
    int LineLength(std::size_t line) const;

private:
    int TextWidthFor(int width) const;
    int ViewHeight() const;
    void SetTop(std::size_t line, int offset);
    void ClampLeft();
    std::optional<int> LineTop(std::size_t line) const;
    int HeightOf(std::size_t line) const { return LayoutOf(line).Rows() * rowHeight_; }
    int ColumnAtX(const MemoLine& l, int row, int x) const;
    MemoPosition Clamped(MemoPosition p) const;
    MemoPosition CharStep(MemoPosition from, bool forward) const;
    MemoPosition WordStep(MemoPosition from, bool forward) const;
    MemoPosition RowStep(MemoPosition from, int rows, int x) const;

    std::shared_ptr<const LineStore> lines_;
    bool wordWrap_;
    int marginX_;
    int marginY_;
    const TextMeasure* measure_ = nullptr;
    int rowHeight_ = 1;
    int width_ = 0;
    int height_ = 0;
    std::size_t shownLines_ = 0;
    std::size_t topLine_ = 0;
    int topOffset_ = 0;
    std::size_t endLine_ = 0;
    int endOffset_ = 0;
    bool followEnd_ = true;   // keep the last line in view as lines come
    int xOffset_ = 0;
    mutable int widest_ = 0;  // the widest line laid out so far (not wrapping)
    MemoPosition anchor_;
    MemoPosition cursor_;
    int cursorX_ = -1;        // where up and down keep the cursor; -1 when unset
    mutable std::unordered_map<std::size_t, MemoLine> layouts_;
};

}  // namespace ferrix
