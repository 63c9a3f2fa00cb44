// The memo on Win32: a window of its own ("FerrixMemo") that draws the memo's lines
// straight from their store. It lays out only the lines it shows, one at a time; its
// vertical scroll bar counts lines, so that any place of any number of lines is
// reached at once; lines added while it is hidden cost it nothing.
#include <windows.h>
// after windows.h, which it needs
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/Memo.h"
#include "ui/win32/ForwardingAccessible.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr wchar_t kMemoClass[] = L"FerrixMemo";
constexpr int kMarginX = 2;                 // beside the text, as an edit box's margins
constexpr int kMarginY = 1;
constexpr std::size_t kKeptLayouts = 512;   // lines kept laid out; a screen shows far fewer
constexpr UINT_PTR kAutoScrollTimer = 1;    // while a drag selects beyond the view's edge
constexpr UINT kAutoScrollMs = 50;
constexpr UINT_PTR kPaintTimer = 2;         // new lines drawn...
constexpr DWORD kLinesPaintMs = 50;         // ...at most this often: a run may log a line per file
constexpr UINT kCopyCommand = 1;            // the context menu's entries
constexpr UINT kSelectAllCommand = 2;
constexpr UINT kCatchUpMessage = WM_APP + 1;  // lines came while the view showed

// A place in the text: a line and a column in it, in UTF-16 code units.
struct Position {
    std::size_t line = 0;
    int column = 0;
    auto operator<=>(const Position&) const = default;
};

// One line as the view shows it: its text, where each of its characters ends, and
// where each screen row starts.
struct LineLayout {
    std::wstring text;
    std::vector<int> x;          // x[i]: the width of the first i code units
    std::vector<int> rowStarts;  // the first is 0
    int Rows() const { return static_cast<int>(rowStarts.size()); }
    int RowEnd(int row) const { return row + 1 < Rows() ? rowStarts[row + 1] : static_cast<int>(text.size()); }
    int RowOf(int column) const
    {
        return static_cast<int>(std::upper_bound(rowStarts.begin(), rowStarts.end(), column) - rowStarts.begin()) - 1;
    }
    int XOf(int column) const { return x[column] - x[rowStarts[RowOf(column)]]; }
};

bool KeyHeld(int key) { return GetKeyState(key) < 0; }

bool IsWordChar(wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_'; }

int ToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

}  // namespace

// The state of one memo's window, owned by the window from its creation to its end.
struct MemoView {
    HWND hwnd = nullptr;
    std::shared_ptr<const LineStore> lines;
    bool wordWrap = false;         // else it scrolls sideways, with a scroll bar when its layout asks for one
    bool horizontalBar = false;
    bool readOnly = false;
    bool showLastLine = false;
    std::wstring name;      // what a screen reader calls it
    HDC measure = nullptr;  // holds the font, for laying out without a window's DC
    HFONT font = nullptr;
    int rowHeight = 13;
    bool waiting = true;          // hidden: new lines wait until the window shows
    bool pending = false;         // shown: new lines wait for the next message
    std::size_t shownLines = 0;   // the lines the scroll bar accounts for
    std::size_t topLine = 0;      // the first line in view...
    int topOffset = 0;            // ...and how far into it the view starts
    std::size_t endLine = 0;      // the top line when the last line is at the bottom...
    int endOffset = 0;            // ...and the offset into it then
    bool followEnd = true;        // keep the last line in view as lines come
    int layoutWidth = -1;         // the width the kept layouts were made for
    int barPos = -1;              // the scroll bar's position as last set; -1 when unknown
    int xOffset = 0;              // how far it is scrolled sideways (not wrapping)
    mutable int widest = 0;       // the widest line laid out so far (not wrapping)
    int barWidest = -1;           // ...when the horizontal scroll bar was last set
    Position anchor;              // the selection runs from the anchor to the cursor
    Position cursor;
    int cursorX = -1;             // where up and down keep the cursor; -1 when unset
    bool caret = false;           // the caret exists (the view has the focus)...
    bool caretShown = false;      // ...and shows
    POINT caretAt{-1, -1};        // where it was put last
    bool invalidated = false;     // the window waits for its painting
    bool pacing = false;          // new lines are being taken in: their painting may wait
    bool paintTimer = false;      // a painting waits for kPaintTimer
    DWORD paintedAt = 0;          // when it was last painted (GetTickCount)
    bool dragging = false;
    POINT dragPoint{};
    int wheelDelta = 0;
    mutable std::unordered_map<std::size_t, LineLayout> layouts;

    ~MemoView()
    {
        if (measure)
            DeleteDC(measure);
    }
};

namespace {

MemoView* ViewOf(HWND hwnd) { return reinterpret_cast<MemoView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

RECT ClientOf(const MemoView& v)
{
    RECT r;
    GetClientRect(v.hwnd, &r);
    return r;
}

int TextWidth(const MemoView& v) { return std::max(1, static_cast<int>(ClientOf(v).right) - 2 * kMarginX); }
// Where the text starts in the client area, scrolled sideways or not.
int Left(const MemoView& v) { return kMarginX - v.xOffset; }
int ViewHeight(const MemoView& v) { return std::max(0, static_cast<int>(ClientOf(v).bottom) - 2 * kMarginY); }

// Whether a row may end after `c`: a space, or a path's separator or a hyphen (a log
// line is mostly paths, which have no spaces).
bool BreaksAfter(wchar_t c) { return c == L' ' || c == L'\\' || c == L'/' || c == L'-'; }

// Where the row of `l` that starts at `start` breaks: after the last space (with the
// spaces that follow it), separator or hyphen that fits, else (a word wider than the
// view) where the view ends.
int RowBreak(const LineLayout& l, int start, int width)
{
    const int n = static_cast<int>(l.text.size());
    const auto fits = std::upper_bound(l.x.begin() + start + 1, l.x.end(), l.x[start] + width);
    const int end = static_cast<int>(fits - l.x.begin()) - 1;  // the units up to `end` fit
    if (end >= n)
        return n;
    int at = end;
    while (at < n && l.text[at] == L' ')  // spaces hang beyond the edge
        ++at;
    if (at == end) {
        while (at > start && !BreaksAfter(l.text[at - 1]))
            --at;
        if (at == start)
            at = std::max(end, start + 1);
    }
    if (at < n && at > start + 1 && IS_LOW_SURROGATE(l.text[at]))
        --at;  // never between the halves of a surrogate pair
    return at;
}

// Line `line` laid out at the view's width; kept until TrimLayouts drops it.
const LineLayout& LayoutOf(const MemoView& v, std::size_t line)
{
    const auto kept = v.layouts.find(line);
    if (kept != v.layouts.end())
        return kept->second;
    LineLayout& l = v.layouts[line];
    l.text = Wide(v.lines->Line(line));
    const int n = static_cast<int>(l.text.size());
    l.x.assign(static_cast<std::size_t>(n) + 1, 0);
    SIZE size;
    if (n > 0)
        GetTextExtentExPointW(v.measure, l.text.c_str(), n, 0, nullptr, l.x.data() + 1, &size);
    l.rowStarts = {0};
    if (!v.wordWrap) {
        v.widest = std::max(v.widest, l.x[static_cast<std::size_t>(n)]);
        return l;
    }
    const int width = TextWidth(v);
    for (int start = 0;;) {
        start = RowBreak(l, start, width);
        if (start >= n)
            break;
        l.rowStarts.push_back(start);
    }
    return l;
}

int HeightOf(const MemoView& v, std::size_t line) { return LayoutOf(v, line).Rows() * v.rowHeight; }

// Forgets the layouts of lines far from the view and from the end once many are kept.
void TrimLayouts(MemoView& v)
{
    if (v.layouts.size() <= kKeptLayouts)
        return;
    const std::size_t from = v.topLine > 64 ? v.topLine - 64 : 0;
    const std::size_t end = v.endLine > 64 ? v.endLine - 64 : 0;
    std::erase_if(v.layouts, [&](const auto& kept) {
        return (kept.first < from || kept.first > v.topLine + 256) && kept.first < end;
    });
    if (v.layouts.size() > kKeptLayouts)
        v.layouts.clear();
}

void PlaceCaret(MemoView& v);

// The window and its scroll bar to be drawn anew with the next painting; asked once
// until then, for lines may come one by one.
void Invalidate(MemoView& v)
{
    if (v.invalidated)
        return;
    if (v.pacing) {  // new lines painted a moment ago: these wait a little
        if (v.paintTimer)
            return;
        if (GetTickCount() - v.paintedAt < kLinesPaintMs) {
            v.paintTimer = SetTimer(v.hwnd, kPaintTimer, kLinesPaintMs, nullptr) != 0;
            if (v.paintTimer)
                return;
        }
    }
    if (v.paintTimer) {  // anything else the user does shows at once, with the lines
        KillTimer(v.hwnd, kPaintTimer);
        v.paintTimer = false;
    }
    v.invalidated = true;
    RedrawWindow(v.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOERASE);
}

void SetBar(MemoView& v, SCROLLINFO bar)
{
    bar.cbSize = sizeof bar;
    bar.fMask |= SIF_DISABLENOSCROLL;  // always there, as the edit box's was
    SetScrollInfo(v.hwnd, SB_VERT, &bar, FALSE);
    Invalidate(v);
}

void SetTop(MemoView& v, std::size_t line, int offset)
{
    if (line != v.topLine || v.barPos != ToInt(line)) {
        SCROLLINFO bar{};
        bar.fMask = SIF_POS;
        bar.nPos = ToInt(line);
        SetBar(v, bar);
        v.barPos = bar.nPos;
    }
    v.topLine = line;
    v.topOffset = offset;
    Invalidate(v);
    PlaceCaret(v);
}

// Scrolls sideways to `x` pixels into the text, as far as the widest line allows.
void SetLeft(MemoView& v, int x)
{
    const int most = std::max(0, v.widest + 2 * kMarginX - static_cast<int>(ClientOf(v).right));
    x = std::clamp(x, 0, most);
    if (v.horizontalBar) {
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_POS | SIF_DISABLENOSCROLL;
        bar.nPos = x;
        SetScrollInfo(v.hwnd, SB_HORZ, &bar, FALSE);
    }
    if (x != v.xOffset) {
        v.xOffset = x;
        Invalidate(v);
    }
}

// The horizontal scroll bar for the widest line laid out so far.
void UpdateHorizontalBar(MemoView& v)
{
    if (v.wordWrap || v.barWidest == v.widest)
        return;
    v.barWidest = v.widest;
    if (v.horizontalBar) {
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
        bar.nMax = v.widest + 2 * kMarginX - 1;
        bar.nPage = static_cast<UINT>(std::max(1L, ClientOf(v).right));
        SetScrollInfo(v.hwnd, SB_HORZ, &bar, FALSE);
        Invalidate(v);
    }
    SetLeft(v, v.xOffset);
}

bool AtEnd(const MemoView& v)
{
    return v.topLine > v.endLine || (v.topLine == v.endLine && v.topOffset >= v.endOffset);
}

// Sets the scroll bar for the lines in the store: it counts lines, up to the top
// line of the view that shows the last line at its bottom; its page is the lines
// from there to the end, so that its maximum shows the end.
void UpdateScrollBar(MemoView& v)
{
    TrimLayouts(v);  // lines that come while the view shows are laid out here, one by one
    v.shownLines = v.lines->Count();
    v.endLine = 0;
    v.endOffset = 0;
    int need = ViewHeight(v);
    for (std::size_t line = v.shownLines; line-- > 0;) {
        const int height = HeightOf(v, line);
        if (height >= need) {
            v.endLine = line;
            v.endOffset = height - need;
            break;
        }
        need -= height;
    }
    SCROLLINFO bar{};
    bar.fMask = SIF_RANGE | SIF_PAGE;
    bar.nMax = v.shownLines ? ToInt(v.shownLines - 1) : 0;
    bar.nPage = static_cast<UINT>(std::max<std::size_t>(1, v.shownLines - v.endLine));
    SetBar(v, bar);
    v.barPos = -1;  // the range may have moved it
    if (v.followEnd || v.topLine > v.endLine || (v.topLine == v.endLine && v.topOffset > v.endOffset))
        SetTop(v, v.endLine, v.endOffset);
    else
        SetTop(v, v.topLine, v.topOffset);
    UpdateHorizontalBar(v);
}

// Scrolls so that line `line` is at the top, or the last line at the bottom.
void ScrollTo(MemoView& v, std::size_t line)
{
    line = std::min(line, v.endLine);
    SetTop(v, line, line == v.endLine ? v.endOffset : 0);
    v.followEnd = AtEnd(v);
}

// The top of line `line` below the view's top; none when it is above it or beyond its bottom.
std::optional<int> LineTop(const MemoView& v, std::size_t line)
{
    if (line < v.topLine || line >= v.shownLines)
        return std::nullopt;
    int y = kMarginY - v.topOffset;
    const int bottom = static_cast<int>(ClientOf(v).bottom);
    for (std::size_t at = v.topLine; at < line; ++at) {
        y += HeightOf(v, at);
        if (y >= bottom)
            return std::nullopt;
    }
    return y;
}

// The left edge of the character at `p` and the top of its row, in the client area.
std::optional<POINT> CharPoint(const MemoView& v, Position p)
{
    const std::optional<int> top = LineTop(v, p.line);
    if (!top)
        return std::nullopt;
    const LineLayout& l = LayoutOf(v, p.line);
    const int column = std::clamp(p.column, 0, static_cast<int>(l.text.size()));
    return POINT{Left(v) + l.XOf(column), *top + l.RowOf(column) * v.rowHeight};
}

std::size_t BottomLine(const MemoView& v)
{
    std::size_t bottom = v.topLine;
    int y = kMarginY - v.topOffset;
    const int height = static_cast<int>(ClientOf(v).bottom);
    for (std::size_t line = v.topLine; line < v.shownLines; ++line) {
        y += HeightOf(v, line);
        if (y > height)
            break;
        bottom = line;
    }
    return bottom;
}

int LineLength(const MemoView& v, std::size_t line) { return ToInt(LineStore::Utf16Length(v.lines->Line(line))); }

// The column of row `row` of `l` nearest to `x` pixels from the row's start.
int ColumnAtX(const LineLayout& l, int row, int x)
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
    if (column > 0 && column < static_cast<int>(l.text.size()) && IS_LOW_SURROGATE(l.text[column]))
        --column;
    return column;
}

// The position nearest to `point`, in the client area.
Position PositionAt(const MemoView& v, POINT point)
{
    if (v.shownLines == 0)
        return {};
    int y = kMarginY - v.topOffset;
    std::size_t line = v.topLine;
    const int height = static_cast<int>(ClientOf(v).bottom);
    for (;;) {
        const int lineHeight = HeightOf(v, line);
        if (point.y < y + lineHeight || line + 1 >= v.shownLines || y + lineHeight > height)
            break;
        y += lineHeight;
        ++line;
    }
    const LineLayout& l = LayoutOf(v, line);
    const int row = std::clamp((static_cast<int>(point.y) - y) / v.rowHeight, 0, l.Rows() - 1);
    return {line, ColumnAtX(l, row, static_cast<int>(point.x) - Left(v))};
}

// Scrolls so that `p` is in view.
void EnsureVisible(MemoView& v, Position p)
{
    if (p.line >= v.shownLines)
        return;
    const LineLayout& l = LayoutOf(v, p.line);
    const int rowTop = l.RowOf(p.column) * v.rowHeight;
    const int rowBottom = rowTop + v.rowHeight;
    if (!v.wordWrap) {
        UpdateHorizontalBar(v);
        const int x = l.XOf(p.column);
        if (x < v.xOffset)
            SetLeft(v, x);
        else if (x > v.xOffset + TextWidth(v) - 1)
            SetLeft(v, x - TextWidth(v) + 1);
    }
    if (p.line < v.topLine || (p.line == v.topLine && rowTop < v.topOffset)) {
        SetTop(v, p.line, rowTop);
        v.followEnd = AtEnd(v);
        return;
    }
    const int height = ViewHeight(v);
    if (const std::optional<int> top = LineTop(v, p.line); top && *top - kMarginY + rowBottom <= height)
        return;
    // The row at the bottom: up from it, the lines that fill the view above it.
    std::size_t line = p.line;
    int need = height;
    int offset = 0;
    for (int h = rowBottom;; h = HeightOf(v, --line)) {
        if (h >= need) {
            offset = h - need;
            break;
        }
        need -= h;
        if (line == 0)
            break;
    }
    if (line > v.endLine || (line == v.endLine && offset > v.endOffset))
        SetTop(v, v.endLine, v.endOffset);
    else
        SetTop(v, line, offset);
    v.followEnd = AtEnd(v);
}

void PlaceCaret(MemoView& v)
{
    if (!v.caret)
        return;
    const std::optional<POINT> at = CharPoint(v, v.cursor);
    const bool show = at && at->y < static_cast<int>(ClientOf(v).bottom);
    if (show && (at->x != v.caretAt.x || at->y != v.caretAt.y)) {
        SetCaretPos(at->x, at->y);
        v.caretAt = *at;
    }
    if (show != v.caretShown) {
        if (show)
            ShowCaret(v.hwnd);
        else
            HideCaret(v.hwnd);
        v.caretShown = show;
    }
}

// --- selection and the clipboard -----------------------------------------------------

bool HasSelection(const MemoView& v) { return v.anchor != v.cursor; }

// The selected text, its lines joined by CR LF.
std::wstring SelectedText(const MemoView& v)
{
    const auto [from, to] = std::minmax(v.anchor, v.cursor);
    std::wstring text;
    for (std::size_t line = from.line; line <= to.line && from != to; ++line) {
        const std::wstring whole = Wide(v.lines->Line(line));
        const auto start = static_cast<std::size_t>(line == from.line ? from.column : 0);
        const std::size_t end = line == to.line ? static_cast<std::size_t>(to.column) : whole.size();
        text.append(whole, start, end - start);
        if (line < to.line)
            text += L"\r\n";
    }
    return text;
}

void Copy(const MemoView& v)
{
    if (!HasSelection(v))
        return;
    const std::wstring text = SelectedText(v);
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // As in an edit box, a clipboard that another program holds or memory that runs
    // out leaves the clipboard as it was, without a word.
    if (!OpenClipboard(v.hwnd))
        return;
    EmptyClipboard();
    if (const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* to = GlobalLock(data)) {
            std::memcpy(to, text.c_str(), bytes);
            GlobalUnlock(data);
            if (!SetClipboardData(CF_UNICODETEXT, data))
                GlobalFree(data);
        } else {
            GlobalFree(data);
        }
    }
    CloseClipboard();
}

void Select(MemoView& v, Position anchor, Position cursor)
{
    v.anchor = anchor;
    v.cursor = cursor;
    v.cursorX = -1;
    Invalidate(v);
    PlaceCaret(v);
}

void SelectAll(MemoView& v)
{
    if (v.shownLines == 0)
        return;
    const std::size_t last = v.shownLines - 1;
    Select(v, {0, 0}, {last, LineLength(v, last)});
}

// A double click: the word under the pointer, or the run of spaces, or the one character.
void SelectWord(MemoView& v, Position at)
{
    if (at.line >= v.shownLines)
        return;  // an empty memo
    const std::wstring& text = LayoutOf(v, at.line).text;
    const int n = static_cast<int>(text.size());
    int start = at.column;
    int end = at.column;
    if (at.column < n) {
        const auto same = [&](wchar_t c) {
            return IsWordChar(text[at.column]) ? IsWordChar(c) : (text[at.column] == L' ' && c == L' ');
        };
        while (start > 0 && same(text[start - 1]))
            --start;
        end = at.column + 1;
        while (end < n && same(text[end]))
            ++end;
    }
    Select(v, {at.line, start}, {at.line, end});
}

void MoveCursor(MemoView& v, Position to, bool select)
{
    v.cursor = to;
    if (!select)
        v.anchor = to;
    EnsureVisible(v, to);
    Invalidate(v);
    PlaceCaret(v);
}

// --- keyboard -------------------------------------------------------------------------

Position CharStep(const MemoView& v, Position from, bool forward)
{
    const std::wstring& text = LayoutOf(v, from.line).text;
    const int n = static_cast<int>(text.size());
    if (forward) {
        if (from.column < n) {
            const int next = from.column + 1;
            return {from.line, next < n && IS_LOW_SURROGATE(text[next]) ? next + 1 : next};
        }
        return from.line + 1 < v.shownLines ? Position{from.line + 1, 0} : from;
    }
    if (from.column > 0) {
        const int previous = from.column - 1;
        return {from.line, previous > 0 && IS_LOW_SURROGATE(text[previous]) ? previous - 1 : previous};
    }
    return from.line > 0 ? Position{from.line - 1, LineLength(v, from.line - 1)} : from;
}

// Ctrl with an arrow key: to the start of the next word, or of this or the previous one.
Position WordStep(const MemoView& v, Position from, bool forward)
{
    const std::wstring& text = LayoutOf(v, from.line).text;
    const int n = static_cast<int>(text.size());
    int at = from.column;
    if (forward) {
        if (at >= n)
            return CharStep(v, from, true);
        if (IsWordChar(text[at]))
            while (at < n && IsWordChar(text[at]))
                ++at;
        else
            ++at;
        while (at < n && text[at] == L' ')
            ++at;
        return {from.line, at};
    }
    if (at == 0)
        return CharStep(v, from, false);
    while (at > 0 && text[at - 1] == L' ')
        --at;
    if (at > 0 && IsWordChar(text[at - 1]))
        while (at > 0 && IsWordChar(text[at - 1]))
            --at;
    else if (at > 0)
        --at;
    return {from.line, at};
}

// The position `rows` screen rows below (or above, when negative) `from`, as near as
// it can be to `x`, the place the cursor keeps while it moves up and down.
Position RowStep(const MemoView& v, Position from, int rows, int x)
{
    std::size_t line = from.line;
    const LineLayout* l = &LayoutOf(v, line);
    int row = l->RowOf(from.column);
    for (; rows > 0; --rows) {
        if (row + 1 < l->Rows()) {
            ++row;
        } else if (line + 1 < v.shownLines) {
            l = &LayoutOf(v, ++line);
            row = 0;
        } else {
            return {line, static_cast<int>(l->text.size())};
        }
    }
    for (; rows < 0; ++rows) {
        if (row > 0) {
            --row;
        } else if (line > 0) {
            l = &LayoutOf(v, --line);
            row = l->Rows() - 1;
        } else {
            return {0, 0};
        }
    }
    return {line, ColumnAtX(*l, row, x)};
}

// Moves the cursor by the standard keys of a text field, selecting with Shift.
// Returns false for any other key.
bool MoveKey(MemoView& v, WPARAM key)
{
    if (v.shownLines == 0)
        return false;
    const bool control = KeyHeld(VK_CONTROL);
    const LineLayout& l = LayoutOf(v, v.cursor.line);
    const int row = l.RowOf(v.cursor.column);
    const int x = v.cursorX >= 0 ? v.cursorX : l.XOf(v.cursor.column);
    const int page = std::max(1, ViewHeight(v) / v.rowHeight - 1);
    Position to = v.cursor;
    bool vertical = false;
    switch (key) {
    case VK_LEFT: to = control ? WordStep(v, to, false) : CharStep(v, to, false); break;
    case VK_RIGHT: to = control ? WordStep(v, to, true) : CharStep(v, to, true); break;
    case VK_UP: to = RowStep(v, to, -1, x), vertical = true; break;
    case VK_DOWN: to = RowStep(v, to, 1, x), vertical = true; break;
    case VK_PRIOR: to = RowStep(v, to, -page, x), vertical = true; break;
    case VK_NEXT: to = RowStep(v, to, page, x), vertical = true; break;
    case VK_HOME: to = control ? Position{0, 0} : Position{to.line, l.rowStarts[row]}; break;
    case VK_END:
        if (control) {
            to = {v.shownLines - 1, LineLength(v, v.shownLines - 1)};
        } else {
            to.column = l.RowEnd(row);
            if (row + 1 < l.Rows() && to.column > l.rowStarts[row])
                --to.column;  // before the wrap, not at the start of the next row
        }
        break;
    default: return false;
    }
    MoveCursor(v, to, KeyHeld(VK_SHIFT));
    v.cursorX = vertical ? x : -1;
    return true;
}

bool KeyDown(MemoView& v, WPARAM key)
{
    if (KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU)) {
        if (key == 'A') {
            SelectAll(v);
            return true;
        }
        if (key == 'C' || key == VK_INSERT) {
            Copy(v);
            return true;
        }
    }
    return MoveKey(v, key);
}

// --- scrolling ------------------------------------------------------------------------

// The scroll bar's messages: a line at the top, or the last line at the bottom. The
// thumb's place is read as the bar's 32-bit track position, not the message's 16 bits.
void VerticalScroll(MemoView& v, WORD request)
{
    const std::size_t page = static_cast<std::size_t>(std::max(1, ViewHeight(v) / v.rowHeight - 1));
    std::size_t line = v.topLine;
    switch (request) {
    case SB_LINEUP: line = line > 0 ? line - 1 : 0; break;
    case SB_LINEDOWN: line = line + 1; break;
    case SB_PAGEUP: line = line > page ? line - page : 0; break;
    case SB_PAGEDOWN: line = line + page; break;
    case SB_TOP: line = 0; break;
    case SB_BOTTOM: line = v.endLine; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_TRACKPOS;
        GetScrollInfo(v.hwnd, SB_VERT, &bar);
        line = static_cast<std::size_t>(std::max(0, bar.nTrackPos));
        break;
    }
    default: return;
    }
    ScrollTo(v, line);
}

void HorizontalScroll(MemoView& v, WORD request)
{
    const int step = std::max(1, v.rowHeight);
    const int page = std::max(1, TextWidth(v) - step);
    int x = v.xOffset;
    switch (request) {
    case SB_LINELEFT: x -= step; break;
    case SB_LINERIGHT: x += step; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = INT_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_TRACKPOS;
        GetScrollInfo(v.hwnd, SB_HORZ, &bar);
        x = bar.nTrackPos;
        break;
    }
    default: return;
    }
    SetLeft(v, x);
    PlaceCaret(v);
}

void Wheel(MemoView& v, int delta)
{
    UINT perNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    v.wheelDelta += delta;
    const int lines = v.wheelDelta / WHEEL_DELTA * static_cast<int>(std::min<UINT>(perNotch, 100));
    v.wheelDelta %= WHEEL_DELTA;
    if (lines > 0)
        ScrollTo(v, v.topLine > static_cast<std::size_t>(lines) ? v.topLine - static_cast<std::size_t>(lines) : 0);
    else if (lines < 0)
        ScrollTo(v, v.topLine + static_cast<std::size_t>(-lines));
}

// --- drawing --------------------------------------------------------------------------

// The selected columns of line `line`, and whether its line break is selected too.
struct LineSelection {
    int from = 0;
    int to = 0;
    bool lineBreak = false;
};

// As an edit box, the view shows its selection only while it has the focus.
LineSelection SelectionIn(const MemoView& v, std::size_t line, int length)
{
    const auto [from, to] = std::minmax(v.anchor, v.cursor);
    if (!v.caret || from == to || line < from.line || line > to.line)
        return {};
    return {line == from.line ? from.column : 0, line == to.line ? to.column : length, line < to.line};
}

void DrawRow(const MemoView& v, HDC dc, const LineLayout& l, int row, int y, const LineSelection& selected)
{
    const int start = l.rowStarts[row];
    const int end = l.RowEnd(row);
    const int left = Left(v);
    TextOutW(dc, left, y, l.text.c_str() + start, end - start);
    const int from = std::max(selected.from, start);
    const int to = std::min(selected.to, end);
    const bool lastRow = row + 1 == l.Rows();
    if (from < to) {
        const RECT r{left + l.x[from] - l.x[start], y, left + l.x[to] - l.x[start], y + v.rowHeight};
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutW(dc, r.left, y, l.text.c_str() + from, to - from);
        SetTextColor(dc, old);
    }
    if (lastRow && selected.lineBreak) {  // a selected line break: a space's width after the text
        SIZE space;
        GetTextExtentPoint32W(dc, L" ", 1, &space);
        const int after = left + l.x[end] - l.x[start];
        const RECT r{after, y, after + space.cx, y + v.rowHeight};
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
}

// The read-only look of the edit box it replaces: on the button face when read-only,
// on the window colour otherwise.
void Draw(MemoView& v, HDC dc, const RECT& client)
{
    if (v.shownLines != v.lines->Count() && !v.waiting)
        UpdateScrollBar(v);
    FillRect(dc, &client, GetSysColorBrush(v.readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
    const HGDIOBJ oldFont = SelectObject(dc, v.font ? v.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    int y = kMarginY - v.topOffset;
    for (std::size_t line = v.topLine; line < v.shownLines && y < client.bottom; ++line) {
        const LineLayout& l = LayoutOf(v, line);
        const LineSelection selected = SelectionIn(v, line, static_cast<int>(l.text.size()));
        for (int row = 0; row < l.Rows(); ++row, y += v.rowHeight)
            if (y + v.rowHeight > 0 && y < client.bottom)
                DrawRow(v, dc, l, row, y, selected);
    }
    SelectObject(dc, oldFont);
}

// Drawn into a bitmap first and copied at once: no flicker while lines come.
void Paint(MemoView& v)
{
    v.invalidated = false;
    v.paintedAt = GetTickCount();
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(v.hwnd, &paint);
    const RECT client = ClientOf(v);
    const HDC buffer = CreateCompatibleDC(dc);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
    const HGDIOBJ old = SelectObject(buffer, bitmap);
    Draw(v, buffer, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
    DeleteObject(bitmap);
    DeleteDC(buffer);
    EndPaint(v.hwnd, &paint);
    TrimLayouts(v);
    UpdateHorizontalBar(v);  // lines drawn now may be wider than any before
}

void SetFont(MemoView& v, HFONT font)
{
    v.font = font;
    SelectObject(v.measure, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics;
    GetTextMetricsW(v.measure, &metrics);
    v.rowHeight = std::max(1, static_cast<int>(metrics.tmHeight));
    v.layouts.clear();
    if (!v.waiting)
        UpdateScrollBar(v);
    Invalidate(v);
}

void Resized(MemoView& v)
{
    const int width = TextWidth(v);
    if (width != v.layoutWidth) {
        v.layouts.clear();
        v.layoutWidth = width;
        v.barWidest = -1;  // the horizontal bar's page is the width
    }
    if (!v.waiting)
        UpdateScrollBar(v);
    Invalidate(v);
}

// --- mouse ------------------------------------------------------------------------------

void ShowContextMenu(MemoView& v, LPARAM where)
{
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) {  // from the keyboard: at the caret
        at = CharPoint(v, v.cursor).value_or(POINT{0, 0});
        at.y += v.rowHeight;
        ClientToScreen(v.hwnd, &at);
    }
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (HasSelection(v) ? 0 : MF_GRAYED), kCopyCommand, L"&Copy\tCtrl+C");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (v.shownLines ? 0 : MF_GRAYED), kSelectAllCommand, L"Select &All\tCtrl+A");
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, v.hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopyCommand)
        Copy(v);
    else if (chosen == kSelectAllCommand)
        SelectAll(v);
}

void MouseDown(MemoView& v, WPARAM wParam, LPARAM lParam)
{
    SetFocus(v.hwnd);
    SetCapture(v.hwnd);
    v.dragging = true;
    v.dragPoint = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MoveCursor(v, PositionAt(v, v.dragPoint), wParam & MK_SHIFT);  // Shift+click extends the selection
}

void MouseMove(MemoView& v, LPARAM lParam)
{
    if (!v.dragging)
        return;
    v.dragPoint = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MoveCursor(v, PositionAt(v, v.dragPoint), true);
    const bool outside = v.dragPoint.y < 0 || v.dragPoint.y >= ClientOf(v).bottom;
    if (outside)
        SetTimer(v.hwnd, kAutoScrollTimer, kAutoScrollMs, nullptr);
    else
        KillTimer(v.hwnd, kAutoScrollTimer);
}

void EndDrag(MemoView& v)
{
    v.dragging = false;
    KillTimer(v.hwnd, kAutoScrollTimer);
}

// While a drag holds the pointer beyond the top or bottom edge, the view scrolls.
void AutoScroll(MemoView& v)
{
    if (!v.dragging) {
        KillTimer(v.hwnd, kAutoScrollTimer);
        return;
    }
    if (v.dragPoint.y < 0)
        ScrollTo(v, v.topOffset > 0 ? v.topLine : (v.topLine > 0 ? v.topLine - 1 : 0));
    else if (v.dragPoint.y >= ClientOf(v).bottom && !AtEnd(v))
        ScrollTo(v, v.topLine + 1);
    MoveCursor(v, PositionAt(v, v.dragPoint), true);
}

void FocusChanged(MemoView& v, bool focused)
{
    Invalidate(v);  // the selection shows or hides
    if (focused) {
        CreateCaret(v.hwnd, nullptr, 1, v.rowHeight);
        v.caret = true;
        v.caretShown = false;
        v.caretAt = {-1, -1};
        PlaceCaret(v);
    } else if (v.caret) {
        DestroyCaret();
        v.caret = false;
        v.caretShown = false;
    }
}

// --- screen readers -----------------------------------------------------------------------

// The whole text, its lines joined by CR LF as an edit box's text is.
std::wstring WholeText(const LineStore& lines)
{
    std::wstring text;
    text.reserve(lines.TextLength() + lines.Count());
    for (std::size_t line = 0; line < lines.Count(); ++line) {
        if (line > 0)
            text += L"\r\n";
        text += Wide(lines.Line(line));
    }
    return text;
}

// The memo to a screen reader (MSAA): a read-only text named by its layout, whose value
// is every line of the store. The system's own object of the window answers the rest
// (place, parent, focus); one that outlives the window says so.
class MemoAccessible final : public ForwardingAccessible {
public:
    using ForwardingAccessible::ForwardingAccessible;

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override
    {
        if (child)
            *child = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        const MemoView* view = View(child);
        return view ? ReturnText(view->name, name) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        const MemoView* view = View(child);
        return view ? ReturnText(WholeText(*view->lines), value) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!role)
            return E_POINTER;
        if (!View(child))
            return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!View(child))
            return E_INVALIDARG;
        const HRESULT result = Standard().get_accState(child, state);
        if (SUCCEEDED(result) && state->vt == VT_I4)
            state->lVal |= STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE;
        return result;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }  // read-only

private:
    ~MemoAccessible() override = default;

    // The view, while its window lives and `child` names the memo itself.
    const MemoView* View(const VARIANT& child) const
    {
        return IsSelf(child) && IsWindow(Window()) ? ViewOf(Window()) : nullptr;
    }
};

// WM_GETOBJECT: the memo's own object for its client area, the system's for the rest.
LRESULT AccessibleObject(MemoView& v, WPARAM wParam, LPARAM lParam)
{
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
        return DefWindowProcW(v.hwnd, WM_GETOBJECT, wParam, lParam);
    // COM, which handing the object over needs, is the application object's (as for every control).
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(v.hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))))
        return DefWindowProcW(v.hwnd, WM_GETOBJECT, wParam, lParam);
    auto* object = new MemoAccessible(v.hwnd, standard);
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();
    return result;
}

// Takes in the lines that came since the view last looked, if any.
void CatchUp(MemoView& v)
{
    if (!v.pending)
        return;
    v.pending = false;
    v.pacing = true;
    UpdateScrollBar(v);
    v.pacing = false;
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, v.hwnd, OBJID_CLIENT, CHILDID_SELF);  // a screen reader's text grew
}

LRESULT HandleMemoMessage(MemoView& v, UINT message, WPARAM wParam, LPARAM lParam)
{
    CatchUp(v);  // whatever comes, it meets the view with every line
    switch (message) {
    case kCatchUpMessage: return 0;
    case WM_PAINT: Paint(v); return 0;
    case WM_PRINTCLIENT: Draw(v, reinterpret_cast<HDC>(wParam), ClientOf(v)); return 0;
    case WM_ERASEBKGND: return TRUE;  // the painting fills every pixel
    case WM_SIZE: Resized(v); return 0;
    case WM_SETFONT: SetFont(v, reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(v.font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_VSCROLL: VerticalScroll(v, LOWORD(wParam)); return 0;
    case WM_HSCROLL: HorizontalScroll(v, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: Wheel(v, GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_KEYDOWN:
        if (KeyDown(v, wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN: MouseDown(v, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK:
        SelectWord(v, PositionAt(v, {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}));
        return 0;
    case WM_MOUSEMOVE: MouseMove(v, lParam); return 0;
    case WM_LBUTTONUP:
        if (v.dragging)
            ReleaseCapture();  // WM_CAPTURECHANGED ends the drag
        EndDrag(v);
        return 0;
    case WM_CAPTURECHANGED: EndDrag(v); return 0;
    case WM_TIMER:
        if (wParam == kAutoScrollTimer) {
            AutoScroll(v);
        } else if (wParam == kPaintTimer) {
            KillTimer(v.hwnd, kPaintTimer);
            v.paintTimer = false;
            Invalidate(v);
        }
        return 0;
    case WM_CONTEXTMENU: ShowContextMenu(v, lParam); return 0;
    case WM_GETOBJECT: return AccessibleObject(v, wParam, lParam);
    case WM_CREATE:  // nothing to scroll yet
        SetBar(v, {0, SIF_RANGE | SIF_PAGE, 0, 0, 1, 0, 0});
        if (v.horizontalBar) {
            SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 1, 0, 0};
            SetScrollInfo(v.hwnd, SB_HORZ, &bar, FALSE);
        }
        return 0;
    case WM_SETFOCUS: FocusChanged(v, true); return 0;
    case WM_KILLFOCUS: FocusChanged(v, false); return 0;
    default: break;
    }
    return DefWindowProcW(v.hwnd, message, wParam, lParam);
}

// The view lives from WM_NCCREATE to WM_NCDESTROY; its memo points to it meanwhile.
LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto& memo = *static_cast<TMemo*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        auto* view = new MemoView;
        view->hwnd = hwnd;
        view->lines = memo.Lines();
        view->wordWrap = memo.Spec().options & WordWrap;
        view->horizontalBar = !view->wordWrap && (memo.Spec().options & ScrollBars);
        view->readOnly = memo.Spec().options & ReadOnly;
        view->showLastLine = memo.Spec().options & ShowLastLine;
        view->name = Wide(*memo.Spec().accessibleName ? memo.Spec().accessibleName : memo.Spec().caption);
        view->measure = CreateCompatibleDC(nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    MemoView* view = ViewOf(hwnd);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (!view)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    try {
        return HandleMemoMessage(*view, message, wParam, lParam);
    } catch (const std::exception&) {
        // Nothing may unwind through the system's frames; a view that cannot lay out
        // a line (out of memory) draws what it has.
        return 0;
    }
}

void RegisterMemoClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = MemoProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        windowClass.lpszClassName = kMemoClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;  // a failure shows as the window that cannot be created
}

// The memo's view, linked to its native object the first time it is asked for (the
// window is made before the memo has its native object).
MemoView* ViewOfMemo(const TComponent& memo)
{
    if (!memo.HasNative())
        return nullptr;
    NativeComponent& native = memo.Native();
    if (!native.memo && native.hwnd)
        native.memo = ViewOf(native.hwnd);
    return native.memo;
}

}  // namespace

HWND CreateMemoWindow(TMemo& memo, HWND form, UINT id)
{
    RegisterMemoClass();
    // A wrapping memo never needs to scroll sideways: it has the vertical bar only.
    const std::uint32_t options = memo.Spec().options;
    const DWORD sideways = !(options & WordWrap) && (options & ScrollBars) ? WS_HSCROLL : 0;
    return CreateWindowExW(WS_EX_CLIENTEDGE, kMemoClass, L"",
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | sideways, 0, 0, 0, 0,
                           form, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), &memo);
}

// Hidden, the view only takes note that lines wait (one look at the window the first
// time); shown, it takes them in with its next message (or when asked), once for all
// the lines that came until then: a run adds them one by one.
void TMemo::LinesAdded()
{
    MemoView* view = ViewOfMemo(*this);
    if (!view || view->waiting || view->pending)
        return;
    if (!IsWindowVisible(view->hwnd)) {
        view->waiting = true;
        return;
    }
    view->pending = true;
    PostMessageW(view->hwnd, kCatchUpMessage, 0, 0);
}

void FlushMemo(TComponent& memo)
{
    MemoView* view = ViewOfMemo(memo);
    if (!view)
        return;
    view->waiting = false;
    view->pending = false;
    if (view->showLastLine) {  // the view and the cursor go back to the end
        view->followEnd = true;
        const std::size_t count = view->lines->Count();
        const Position end = count ? Position{count - 1, LineLength(*view, count - 1)} : Position{};
        view->anchor = end;
        view->cursor = end;
        view->cursorX = -1;
    }
    UpdateScrollBar(*view);
}

// Each answers with every line taken in, as the view shows them once it has its messages.
bool MemoCharacterPoint(const TMemo& memo, std::size_t line, int column, POINT& point)
{
    MemoView* view = ViewOfMemo(memo);
    if (view)
        CatchUp(*view);
    const std::optional<POINT> at = view ? CharPoint(*view, {line, column}) : std::nullopt;
    if (at)
        point = *at;
    return at.has_value();
}

std::size_t MemoTopLine(const TMemo& memo)
{
    MemoView* view = ViewOfMemo(memo);
    if (view)
        CatchUp(*view);
    return view ? view->topLine : 0;
}

std::size_t MemoBottomLine(const TMemo& memo)
{
    MemoView* view = ViewOfMemo(memo);
    if (view)
        CatchUp(*view);
    return view ? BottomLine(*view) : 0;
}

std::size_t MemoLaidOutLines(const TMemo& memo)
{
    const MemoView* view = ViewOfMemo(memo);
    return view ? view->layouts.size() : 0;
}

}  // namespace ferrix
