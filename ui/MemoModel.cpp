#include "ui/MemoModel.h"

#include <algorithm>
#include <climits>

#include "system/Utf8.h"

namespace ferrix {

namespace {

constexpr std::size_t kKeptLayouts = 512;  // lines kept laid out; a screen shows far fewer

int ToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether `c` belongs to a word that Ctrl+Arrow and a double click take whole:
// letters, digits and '_' in ASCII, and any other script's characters except the
// spaces and punctuation of Latin-1 and of the general and CJK punctuation blocks.
bool IsWordChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA;  // the ordinal indicators and micro sign are letters
    if (c == 0xD7 || c == 0xF7)
        return false;  // the multiplication and division signs
    return !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xFF00 && c <= 0xFF0F);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether a row may end between `c` and `next`: after a space, or after a path's
// separator or a hyphen (a log line is mostly paths, which have no spaces) unless a
// number follows ("-0001", "/2026" stay whole, as in the usual line-breaking rules).
bool BreaksAfter(char16_t c, char16_t next)
{
    return c == u' ' || ((c == u'\\' || c == u'/' || c == u'-') && !IsDigit(next));
}

// Where the row of `l` that starts at `start` breaks: after the last space (with the
// spaces that follow it), separator or hyphen that fits, else (a word wider than the
// view) where the view ends.
int RowBreak(const MemoLine& l, int start, int width)
{
    const int n = l.Length();
    const auto fits = std::upper_bound(l.x.begin() + start + 1, l.x.end(), l.x[start] + width);
    const int end = static_cast<int>(fits - l.x.begin()) - 1;  // the units up to `end` fit
    if (end >= n)
        return n;
    int at = end;
    while (at < n && l.text[at] == u' ')  // spaces hang beyond the edge
        ++at;
    if (at == end) {
        while (at > start && !BreaksAfter(l.text[at - 1], l.text[at]))
            --at;
        if (at == start)
            at = std::max(end, start + 1);
    }
    if (at < n && at > start + 1 && IsLowSurrogate(l.text[at]))
        --at;  // never between the halves of a surrogate pair
    return at;
}

// `utf8` (valid, as the store keeps it) in UTF-16.
std::u16string Utf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        unsigned code = 0xFFFD;
        const std::size_t length = Utf8SequenceLength(utf8, code);
        utf8.remove_prefix(length ? length : 1);
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(length ? code : 0xFFFD);
        }
    }
    return out;
}

}  // namespace

int MemoLine::RowOf(int column) const
{
    return static_cast<int>(std::upper_bound(rowStarts.begin(), rowStarts.end(), column) - rowStarts.begin()) - 1;
}

MemoModel::MemoModel(std::shared_ptr<const LineStore> lines, bool wordWrap, int marginX, int marginY)
    : lines_(std::move(lines)), wordWrap_(wordWrap), marginX_(marginX), marginY_(marginY)
{
}

// --- layout -------------------------------------------------------------------------

void MemoModel::SetMeasure(const TextMeasure* measure)
{
    measure_ = measure;
    rowHeight_ = measure ? std::max(1, measure->RowHeight()) : 1;
    layouts_.clear();
    widest_ = 0;
    if (!followEnd_)
        topOffset_ = 0;  // the top line's rows are laid out anew
}

void MemoModel::Resize(int width, int height)
{
    const bool relayout = wordWrap_ && TextWidthFor(width) != TextWidth();
    width_ = width;
    height_ = height;
    if (relayout) {
        layouts_.clear();
        if (!followEnd_)
            topOffset_ = 0;  // the top line's rows are laid out anew
    }
}

int MemoModel::TextWidthFor(int width) const { return std::max(1, width - 2 * marginX_); }

int MemoModel::TextWidth() const { return TextWidthFor(width_); }

int MemoModel::ViewHeight() const { return std::max(0, height_ - 2 * marginY_); }

const MemoLine& MemoModel::LayoutOf(std::size_t line) const
{
    const auto kept = layouts_.find(line);
    if (kept != layouts_.end())
        return kept->second;
    MemoLine& l = layouts_[line];
    l.text = Utf16(lines_->Line(line));
    const int n = l.Length();
    l.x.assign(static_cast<std::size_t>(n) + 1, 0);
    if (n > 0 && measure_)
        measure_->Advances(l.text, l.x.data());
    l.rowStarts = {0};
    if (!wordWrap_) {
        widest_ = std::max(widest_, l.x[static_cast<std::size_t>(n)]);
        return l;
    }
    const int width = TextWidth();
    for (int start = 0;;) {
        start = RowBreak(l, start, width);
        if (start >= n)
            break;
        l.rowStarts.push_back(start);
    }
    return l;
}

// The lines near the view and near the end stay: both are drawn again soon.
void MemoModel::Trim()
{
    if (layouts_.size() <= kKeptLayouts)
        return;
    const std::size_t from = topLine_ > 64 ? topLine_ - 64 : 0;
    const std::size_t end = endLine_ > 64 ? endLine_ - 64 : 0;
    std::erase_if(layouts_, [&](const auto& kept) {
        return (kept.first < from || kept.first > topLine_ + 256) && kept.first < end;
    });
    if (layouts_.size() > kKeptLayouts)
        layouts_.clear();
}

int MemoModel::LineLength(std::size_t line) const { return ToInt(LineStore::Utf16Length(lines_->Line(line))); }

// --- scrolling ----------------------------------------------------------------------

// The end is the top line (and offset into it) of the view that shows the last line
// at its bottom; the scroll bar counts lines up to it.
void MemoModel::TakeInLines()
{
    Trim();  // lines that come while the view shows are laid out here, one by one
    shownLines_ = lines_->Count();
    endLine_ = 0;
    endOffset_ = 0;
    int need = ViewHeight();
    for (std::size_t line = shownLines_; line-- > 0;) {
        const int height = HeightOf(line);
        if (height >= need) {
            endLine_ = line;
            endOffset_ = height - need;
            break;
        }
        need -= height;
    }
    if (followEnd_ || topLine_ > endLine_ || (topLine_ == endLine_ && topOffset_ > endOffset_))
        SetTop(endLine_, endOffset_);
    ClampLeft();
}

void MemoModel::GoToEnd()
{
    followEnd_ = true;
    const std::size_t count = lines_->Count();
    const MemoPosition end = count ? MemoPosition{count - 1, LineLength(count - 1)} : MemoPosition{};
    anchor_ = cursor_ = end;
    cursorX_ = -1;
    TakeInLines();
}

void MemoModel::SetTop(std::size_t line, int offset)
{
    topLine_ = line;
    topOffset_ = offset;
}

bool MemoModel::AtEnd() const
{
    return topLine_ > endLine_ || (topLine_ == endLine_ && topOffset_ >= endOffset_);
}

void MemoModel::ScrollTo(std::size_t line)
{
    line = std::min(line, endLine_);
    SetTop(line, line == endLine_ ? endOffset_ : 0);
    followEnd_ = AtEnd();
}

void MemoModel::ScrollBy(long long lines)
{
    if (lines < 0)
        ScrollTo(topLine_ > static_cast<std::size_t>(-lines) ? topLine_ - static_cast<std::size_t>(-lines) : 0);
    else
        ScrollTo(topLine_ + static_cast<std::size_t>(lines));
}

int MemoModel::PageRows() const { return std::max(1, ViewHeight() / rowHeight_ - 1); }

std::size_t MemoModel::BottomLine() const
{
    std::size_t bottom = topLine_;
    int y = FirstLineTop();
    for (std::size_t line = topLine_; line < shownLines_; ++line) {
        y += HeightOf(line);
        if (y > height_)
            break;
        bottom = line;
    }
    return bottom;
}

int MemoModel::ContentWidth() const { return wordWrap_ ? 0 : widest_ + 2 * marginX_; }

void MemoModel::ScrollSideways(int x)
{
    xOffset_ = x;
    ClampLeft();
}

void MemoModel::ClampLeft() { xOffset_ = std::clamp(xOffset_, 0, std::max(0, ContentWidth() - width_)); }

// --- geometry -----------------------------------------------------------------------

// The top of line `line`; none when it is above the view or beyond its bottom.
std::optional<int> MemoModel::LineTop(std::size_t line) const
{
    if (line < topLine_ || line >= shownLines_)
        return std::nullopt;
    int y = FirstLineTop();
    for (std::size_t at = topLine_; at < line; ++at) {
        y += HeightOf(at);
        if (y >= height_)
            return std::nullopt;
    }
    return y;
}

std::optional<MemoModel::Point> MemoModel::CharPoint(MemoPosition p) const
{
    const std::optional<int> top = LineTop(p.line);
    if (!top)
        return std::nullopt;
    const MemoLine& l = LayoutOf(p.line);
    const int column = std::clamp(p.column, 0, l.Length());
    return Point{TextLeft() + l.XOf(column), *top + l.RowOf(column) * rowHeight_};
}

// The column of row `row` of `l` nearest to `x` pixels from the row's start.
int MemoModel::ColumnAtX(const MemoLine& l, int row, int x) const
{
    const int start = l.rowStarts[row];
    int end = l.RowEnd(row);
    if (row + 1 < l.Rows() && end > start)
        --end;  // the end of a wrapped row is the start of the next
    const int target = l.x[start] + x;
    const auto found = std::lower_bound(l.x.begin() + start, l.x.begin() + end + 1, target);
    int column = static_cast<int>(found - l.x.begin());
    if (column > end)
        column = end;
    else if (column > start && target - l.x[column - 1] < l.x[column] - target)
        --column;
    if (column > 0 && column < l.Length() && IsLowSurrogate(l.text[column]))
        --column;
    return column;
}

MemoPosition MemoModel::PositionAt(Point point) const
{
    if (shownLines_ == 0)
        return {};
    int y = FirstLineTop();
    std::size_t line = topLine_;
    for (;;) {
        const int lineHeight = HeightOf(line);
        if (point.y < y + lineHeight || line + 1 >= shownLines_ || y + lineHeight > height_)
            break;
        y += lineHeight;
        ++line;
    }
    const MemoLine& l = LayoutOf(line);
    const int row = std::clamp((point.y - y) / rowHeight_, 0, l.Rows() - 1);
    return {line, ColumnAtX(l, row, point.x - TextLeft())};
}

void MemoModel::EnsureVisible(MemoPosition p)
{
    if (p.line >= shownLines_)
        return;
    const MemoLine& l = LayoutOf(p.line);
    const int rowTop = l.RowOf(p.column) * rowHeight_;
    const int rowBottom = rowTop + rowHeight_;
    if (!wordWrap_) {
        const int x = l.XOf(p.column);
        if (x < xOffset_)
            ScrollSideways(x);
        else if (x > xOffset_ + TextWidth() - 1)
            ScrollSideways(x - TextWidth() + 1);
    }
    if (p.line < topLine_ || (p.line == topLine_ && rowTop < topOffset_)) {
        SetTop(p.line, rowTop);
        followEnd_ = AtEnd();
        return;
    }
    const int height = ViewHeight();
    if (const std::optional<int> top = LineTop(p.line); top && *top - marginY_ + rowBottom <= height)
        return;
    // The row at the bottom: up from it, the lines that fill the view above it.
    std::size_t line = p.line;
    int need = height;
    int offset = 0;
    for (int h = rowBottom;; h = HeightOf(--line)) {
        if (h >= need) {
            offset = h - need;
            break;
        }
        need -= h;
        if (line == 0)
            break;
    }
    if (line > endLine_ || (line == endLine_ && offset > endOffset_))
        SetTop(endLine_, endOffset_);
    else
        SetTop(line, offset);
    followEnd_ = AtEnd();
}

// --- selection ----------------------------------------------------------------------

MemoPosition MemoModel::Clamped(MemoPosition p) const
{
    if (lines_->Count() == 0)
        return {};
    p.line = std::min(p.line, lines_->Count() - 1);
    p.column = std::clamp(p.column, 0, LineLength(p.line));
    return p;
}

void MemoModel::Select(MemoPosition anchor, MemoPosition cursor)
{
    anchor_ = Clamped(anchor);
    cursor_ = Clamped(cursor);
    cursorX_ = -1;
}

void MemoModel::SelectAll()
{
    if (lines_->Count() == 0)
        return;
    const std::size_t last = lines_->Count() - 1;
    Select({0, 0}, {last, LineLength(last)});
}

void MemoModel::SelectWord(MemoPosition at)
{
    if (at.line >= shownLines_)
        return;  // an empty memo
    const std::u16string& text = LayoutOf(at.line).text;
    const int n = static_cast<int>(text.size());
    int start = std::clamp(at.column, 0, n);
    int end = start;
    if (start < n) {
        const char16_t first = text[static_cast<std::size_t>(start)];
        const auto same = [&](char16_t c) { return IsWordChar(first) ? IsWordChar(c) : (first == u' ' && c == u' '); };
        while (start > 0 && same(text[start - 1]))
            --start;
        ++end;
        while (end < n && same(text[end]))
            ++end;
        if (end < n && IsLowSurrogate(text[end]))
            ++end;  // a character beyond the basic plane is taken whole
    }
    Select({at.line, start}, {at.line, end});
}

MemoModel::LineSelection MemoModel::SelectionIn(std::size_t line) const
{
    const auto [from, to] = std::minmax(anchor_, cursor_);
    if (from == to || line < from.line || line > to.line)
        return {};
    return {line == from.line ? from.column : 0, line == to.line ? to.column : LineLength(line), line < to.line};
}

std::u16string MemoModel::SelectedText(std::u16string_view lineBreak) const
{
    const auto [from, to] = std::minmax(anchor_, cursor_);
    std::u16string text;
    for (std::size_t line = from.line; line <= to.line && from != to; ++line) {
        const std::u16string whole = Utf16(lines_->Line(line));
        const auto start = static_cast<std::size_t>(line == from.line ? from.column : 0);
        const std::size_t end = line == to.line ? static_cast<std::size_t>(to.column) : whole.size();
        text.append(whole, start, end - start);
        if (line < to.line)
            text += lineBreak;
    }
    return text;
}

// --- the keys -----------------------------------------------------------------------

void MemoModel::MoveCursor(MemoPosition to, bool select)
{
    cursor_ = Clamped(to);
    if (!select)
        anchor_ = cursor_;
    cursorX_ = -1;
    EnsureVisible(cursor_);
}

MemoPosition MemoModel::CharStep(MemoPosition from, bool forward) const
{
    const std::u16string& text = LayoutOf(from.line).text;
    const int n = static_cast<int>(text.size());
    if (forward) {
        if (from.column < n) {
            const int next = from.column + 1;
            return {from.line, next < n && IsLowSurrogate(text[next]) ? next + 1 : next};
        }
        return from.line + 1 < shownLines_ ? MemoPosition{from.line + 1, 0} : from;
    }
    if (from.column > 0) {
        const int previous = from.column - 1;
        return {from.line, previous > 0 && IsLowSurrogate(text[previous]) ? previous - 1 : previous};
    }
    return from.line > 0 ? MemoPosition{from.line - 1, LineLength(from.line - 1)} : from;
}

// To the start of the next word, or of this or the previous one; past a line's end
// to the next line.
MemoPosition MemoModel::WordStep(MemoPosition from, bool forward) const
{
    const std::u16string& text = LayoutOf(from.line).text;
    const int n = static_cast<int>(text.size());
    int at = from.column;
    if (forward) {
        if (at >= n)
            return CharStep(from, true);
        if (IsWordChar(text[at]))
            while (at < n && IsWordChar(text[at]))
                ++at;
        else
            at = CharStep(from, true).column;
        while (at < n && text[at] == u' ')
            ++at;
        return {from.line, at};
    }
    if (at == 0)
        return CharStep(from, false);
    while (at > 0 && text[at - 1] == u' ')
        --at;
    if (at > 0 && IsWordChar(text[at - 1]))
        while (at > 0 && IsWordChar(text[at - 1]))
            --at;
    else if (at > 0)
        at = CharStep({from.line, at}, false).column;
    return {from.line, at};
}

// The position `rows` screen rows below (or above, when negative) `from`, as near as
// it can be to `x`, the place the cursor keeps while it moves up and down.
MemoPosition MemoModel::RowStep(MemoPosition from, int rows, int x) const
{
    std::size_t line = from.line;
    const MemoLine* l = &LayoutOf(line);
    int row = l->RowOf(from.column);
    for (; rows > 0; --rows) {
        if (row + 1 < l->Rows()) {
            ++row;
        } else if (line + 1 < shownLines_) {
            l = &LayoutOf(++line);
            row = 0;
        } else {
            return {line, l->Length()};
        }
    }
    for (; rows < 0; ++rows) {
        if (row > 0) {
            --row;
        } else if (line > 0) {
            l = &LayoutOf(--line);
            row = l->Rows() - 1;
        } else {
            return {0, 0};
        }
    }
    return {line, ColumnAtX(*l, row, x)};
}

bool MemoModel::Move(MemoMove move, bool select)
{
    if (shownLines_ == 0)
        return false;
    cursor_ = Clamped(cursor_);
    const MemoLine& l = LayoutOf(cursor_.line);
    const int row = l.RowOf(cursor_.column);
    const int x = cursorX_ >= 0 ? cursorX_ : l.XOf(cursor_.column);
    MemoPosition to = cursor_;
    switch (move) {
    case MemoMove::CharNext: to = CharStep(to, true); break;
    case MemoMove::CharPrevious: to = CharStep(to, false); break;
    case MemoMove::WordNext: to = WordStep(to, true); break;
    case MemoMove::WordPrevious: to = WordStep(to, false); break;
    case MemoMove::RowDown: to = RowStep(to, 1, x); break;
    case MemoMove::RowUp: to = RowStep(to, -1, x); break;
    case MemoMove::PageDown: to = RowStep(to, PageRows(), x); break;
    case MemoMove::PageUp: to = RowStep(to, -PageRows(), x); break;
    case MemoMove::RowStart: to.column = l.rowStarts[row]; break;
    case MemoMove::RowEnd:
        to.column = l.RowEnd(row);
        if (row + 1 < l.Rows() && to.column > l.rowStarts[row])
            --to.column;  // before the wrap, not at the start of the next row
        break;
    case MemoMove::Start: to = {0, 0}; break;
    case MemoMove::End: to = {shownLines_ - 1, LineLength(shownLines_ - 1)}; break;
    }
    MoveCursor(to, select);
    const bool vertical = move == MemoMove::RowDown || move == MemoMove::RowUp || move == MemoMove::PageDown ||
                          move == MemoMove::PageUp;
    cursorX_ = vertical ? x : -1;
    return true;
}

void MemoModel::DragScroll(int pointerY)
{
    if (pointerY < 0)
        ScrollTo(topOffset_ > 0 ? topLine_ : (topLine_ > 0 ? topLine_ - 1 : 0));
    else if (pointerY >= height_ && !AtEnd())
        ScrollTo(topLine_ + 1);
}

// --- screen readers -----------------------------------------------------------------

std::size_t MemoModel::OffsetOf(MemoPosition p) const
{
    return lines_->LineOffset(p.line) + static_cast<std::size_t>(std::max(0, p.column));
}

MemoPosition MemoModel::PositionOf(std::size_t offset) const
{
    if (lines_->Count() == 0)
        return {};
    const std::size_t line = lines_->LineAt(offset);
    const std::size_t start = lines_->LineOffset(line);
    const int column = offset > start ? ToInt(offset - start) : 0;
    return {line, std::min(column, LineLength(line))};
}

}  // namespace ferrix
