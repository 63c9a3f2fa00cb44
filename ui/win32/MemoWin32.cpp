// The memo on Win32: a window of its own ("FerrixMemo") that draws the memo's lines
// straight from their store. What it shows and how it moves is the memo's model
// (ui/MemoModel.h); this window measures text with GDI, draws the rows the model
// puts in view, keeps the scroll bars and the caret in step with it, and hands it
// the keys, the mouse and the scroll bars' requests.
#include <windows.h>
// after windows.h, which it needs
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include "ui/Memo.h"
#include "ui/MemoModel.h"
#include "ui/win32/ForwardingAccessible.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr wchar_t kMemoClass[] = L"FerrixMemo";
constexpr int kMarginX = 2;                 // beside the text, as an edit box's margins
constexpr int kMarginY = 1;
constexpr UINT_PTR kAutoScrollTimer = 1;    // while a drag selects beyond the view's edge
constexpr UINT kAutoScrollMs = 50;
constexpr UINT_PTR kPaintTimer = 2;         // new lines drawn...
constexpr DWORD kLinesPaintMs = 50;         // ...at most this often: a run may log a line per file
constexpr UINT kCopyCommand = 1;            // the context menu's entries
constexpr UINT kSelectAllCommand = 2;
constexpr UINT kCatchUpMessage = WM_APP + 1;  // lines came while the view showed

bool KeyHeld(int key) { return GetKeyState(key) < 0; }

int ToInt(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, INT_MAX)); }

const wchar_t* WideOf(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Text measured in the view's font, on a DC of its own (no window's DC needed).
class GdiMeasure final : public TextMeasure {
public:
    GdiMeasure() : dc_(CreateCompatibleDC(nullptr)) {}
    ~GdiMeasure() override { DeleteDC(dc_); }
    GdiMeasure(const GdiMeasure&) = delete;
    GdiMeasure& operator=(const GdiMeasure&) = delete;

    void SetFont(HFONT font)
    {
        SelectObject(dc_, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics;
        GetTextMetricsW(dc_, &metrics);
        rowHeight_ = std::max(1, static_cast<int>(metrics.tmHeight));
    }
    void Advances(std::u16string_view text, int* x) const override
    {
        SIZE size;
        x[0] = 0;
        const auto n = static_cast<int>(text.size());
        if (!GetTextExtentExPointW(dc_, reinterpret_cast<const wchar_t*>(text.data()), n, 0, nullptr, x + 1, &size))
            std::fill(x + 1, x + 1 + n, 0);  // nothing measured: the line shows in one place rather than at random
    }
    int RowHeight() const override { return rowHeight_; }

private:
    HDC dc_;
    int rowHeight_ = 13;
};

// What a scroll bar was last set to; Windows is asked only for a change.
struct BarState {
    int max = -1;
    UINT page = 0;
    int pos = -1;
};

}  // namespace

// The state of one memo's window, owned by the window from its creation to its end.
struct MemoView {
    MemoView(HWND window, const TMemo& memo)
        : hwnd(window),
          lines(memo.Lines()),
          model(memo.Lines(), memo.Spec().options & WordWrap, kMarginX, kMarginY),
          readOnly(memo.Spec().options & ReadOnly),
          showLastLine(memo.Spec().options & ShowLastLine),
          horizontalBar(memo.Spec().options & ScrollBars),
          name(Wide(*memo.Spec().accessibleName ? memo.Spec().accessibleName : memo.Spec().caption))
    {
        measure.SetFont(nullptr);
        model.SetMeasure(&measure);
    }

    HWND hwnd;
    std::shared_ptr<const LineStore> lines;
    GdiMeasure measure;
    MemoModel model;
    bool readOnly;
    bool showLastLine;
    bool horizontalBar;           // the window has one (shown disabled while nothing is wider)
    std::wstring name;            // what a screen reader calls it
    HFONT font = nullptr;
    bool waiting = true;          // hidden: new lines wait until the window shows
    bool pending = false;         // shown: new lines wait for the next message
    BarState vertical;
    BarState horizontal;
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
};

namespace {

MemoView* ViewOf(HWND hwnd) { return reinterpret_cast<MemoView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

RECT ClientOf(const MemoView& v)
{
    RECT r;
    GetClientRect(v.hwnd, &r);
    return r;
}

// The window and its scroll bars to be drawn anew with the next painting; asked once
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

// Sets scroll bar `which` to `wanted` where it differs from what it was set to last;
// true when it did. Both bars stay, disabled while there is nothing to scroll to.
bool SetBar(MemoView& v, int which, BarState& last, const BarState& wanted)
{
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_DISABLENOSCROLL;
    if (wanted.max != last.max || wanted.page != last.page) {
        bar.fMask |= SIF_RANGE | SIF_PAGE;
        bar.nMax = wanted.max;
        bar.nPage = wanted.page;
        last.pos = -1;  // the range may have moved the thumb
    }
    if (wanted.pos != last.pos) {
        bar.fMask |= SIF_POS;
        bar.nPos = wanted.pos;
    }
    if (bar.fMask == SIF_DISABLENOSCROLL)
        return false;
    SetScrollInfo(v.hwnd, which, &bar, FALSE);
    last = wanted;
    return true;
}

// The vertical bar counts lines up to the top line of the view that shows the last
// line at its bottom, its page the lines from there to the end, so that its maximum
// shows the end; the horizontal one counts pixels of the widest line laid out.
bool SetBars(MemoView& v)
{
    const MemoModel& m = v.model;
    const std::size_t shown = m.ShownLines();
    bool changed = SetBar(v, SB_VERT, v.vertical,
                          {shown ? ToInt(shown - 1) : 0, static_cast<UINT>(std::max<std::size_t>(1, shown - m.EndLine())),
                           ToInt(m.TopLine())});
    if (v.horizontalBar)
        changed |= SetBar(v, SB_HORZ, v.horizontal,
                          {std::max(0, m.ContentWidth() - 1), static_cast<UINT>(std::max(1, m.Width())), m.Left()});
    return changed;
}

void PlaceCaret(MemoView& v)
{
    if (!v.caret)
        return;
    const std::optional<MemoModel::Point> at = v.model.CharPoint(v.model.Cursor());
    const bool show = at && at->y < static_cast<int>(ClientOf(v).bottom);
    if (show && (at->x != v.caretAt.x || at->y != v.caretAt.y)) {
        SetCaretPos(at->x, at->y);
        v.caretAt = {at->x, at->y};
    }
    if (show != v.caretShown) {
        if (show)
            ShowCaret(v.hwnd);
        else
            HideCaret(v.hwnd);
        v.caretShown = show;
    }
}

// The window after its model changed: the bars, the text and the caret in step.
void Sync(MemoView& v)
{
    SetBars(v);
    Invalidate(v);
    PlaceCaret(v);
}

// Takes in the lines in the store.
void TakeInLines(MemoView& v)
{
    v.model.TakeInLines();
    Sync(v);
}

MemoModel::Point PointOf(LPARAM lParam) { return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// --- the clipboard ------------------------------------------------------------------

void Copy(const MemoView& v)
{
    if (!v.model.HasSelection())
        return;
    const std::u16string text = v.model.SelectedText(u"\r\n");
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

// --- keyboard -------------------------------------------------------------------------

// The keys of a text field that move the cursor: with Ctrl by words or to either end.
std::optional<MemoMove> MoveOf(WPARAM key, bool control)
{
    switch (key) {
    case VK_LEFT: return control ? MemoMove::WordPrevious : MemoMove::CharPrevious;
    case VK_RIGHT: return control ? MemoMove::WordNext : MemoMove::CharNext;
    case VK_UP: return MemoMove::RowUp;
    case VK_DOWN: return MemoMove::RowDown;
    case VK_PRIOR: return MemoMove::PageUp;
    case VK_NEXT: return MemoMove::PageDown;
    case VK_HOME: return control ? MemoMove::Start : MemoMove::RowStart;
    case VK_END: return control ? MemoMove::End : MemoMove::RowEnd;
    default: return std::nullopt;
    }
}

bool KeyDown(MemoView& v, WPARAM key)
{
    const bool control = KeyHeld(VK_CONTROL);
    if (control && !KeyHeld(VK_MENU)) {
        if (key == 'A') {
            v.model.SelectAll();
            Sync(v);
            return true;
        }
        if (key == 'C' || key == VK_INSERT) {
            Copy(v);
            return true;
        }
    }
    const std::optional<MemoMove> move = MoveOf(key, control);
    if (!move || !v.model.Move(*move, KeyHeld(VK_SHIFT)))
        return false;
    Sync(v);
    return true;
}

// --- scrolling ------------------------------------------------------------------------

// The scroll bar's messages: a line at the top, or the last line at the bottom. The
// thumb's place is read as the bar's 32-bit track position, not the message's 16 bits.
void VerticalScroll(MemoView& v, WORD request)
{
    MemoModel& m = v.model;
    const int page = m.PageRows();
    switch (request) {
    case SB_LINEUP: m.ScrollBy(-1); break;
    case SB_LINEDOWN: m.ScrollBy(1); break;
    case SB_PAGEUP: m.ScrollBy(-page); break;
    case SB_PAGEDOWN: m.ScrollBy(page); break;
    case SB_TOP: m.ScrollTo(0); break;
    case SB_BOTTOM: m.ScrollTo(m.EndLine()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_TRACKPOS;
        GetScrollInfo(v.hwnd, SB_VERT, &bar);
        m.ScrollTo(static_cast<std::size_t>(std::max(0, bar.nTrackPos)));
        break;
    }
    default: return;
    }
    Sync(v);
}

void HorizontalScroll(MemoView& v, WORD request)
{
    MemoModel& m = v.model;
    const int step = std::max(1, m.RowHeight());
    const int page = std::max(1, m.TextWidth() - step);
    switch (request) {
    case SB_LINELEFT: m.ScrollSideways(m.Left() - step); break;
    case SB_LINERIGHT: m.ScrollSideways(m.Left() + step); break;
    case SB_PAGELEFT: m.ScrollSideways(m.Left() - page); break;
    case SB_PAGERIGHT: m.ScrollSideways(m.Left() + page); break;
    case SB_LEFT: m.ScrollSideways(0); break;
    case SB_RIGHT: m.ScrollSideways(INT_MAX / 2); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_TRACKPOS;
        GetScrollInfo(v.hwnd, SB_HORZ, &bar);
        m.ScrollSideways(bar.nTrackPos);
        break;
    }
    default: return;
    }
    Sync(v);
}

void Wheel(MemoView& v, int delta)
{
    UINT perNotch = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    v.wheelDelta += delta;
    const int lines = v.wheelDelta / WHEEL_DELTA * static_cast<int>(std::min<UINT>(perNotch, 100));
    v.wheelDelta %= WHEEL_DELTA;
    if (lines != 0) {
        v.model.ScrollBy(-lines);
        Sync(v);
    }
}

// --- drawing --------------------------------------------------------------------------

void DrawRow(const MemoView& v, HDC dc, const MemoLine& l, int row, int y, const MemoModel::LineSelection& selected)
{
    const int start = l.rowStarts[row];
    const int end = l.RowEnd(row);
    const int left = v.model.TextLeft();
    const int height = v.model.RowHeight();
    TextOutW(dc, left, y, WideOf(l.text) + start, end - start);
    const int from = std::max(selected.from, start);
    const int to = std::min(selected.to, end);
    const bool lastRow = row + 1 == l.Rows();
    if (from < to) {
        const RECT r{left + l.x[from] - l.x[start], y, left + l.x[to] - l.x[start], y + height};
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutW(dc, r.left, y, WideOf(l.text) + from, to - from);
        SetTextColor(dc, old);
    }
    if (lastRow && selected.lineBreak) {  // a selected line break: a space's width after the text
        SIZE space;
        GetTextExtentPoint32W(dc, L" ", 1, &space);
        const int after = left + l.x[end] - l.x[start];
        const RECT r{after, y, after + space.cx, y + height};
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
}

// The read-only look of the edit box it replaces: on the button face when read-only,
// on the window colour otherwise. As an edit box, it shows its selection only while
// it has the focus.
void Draw(MemoView& v, HDC dc, const RECT& client)
{
    MemoModel& m = v.model;
    if (m.ShownLines() != v.lines->Count() && !v.waiting) {
        m.TakeInLines();
        SetBars(v);
    }
    FillRect(dc, &client, GetSysColorBrush(v.readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
    const HGDIOBJ oldFont = SelectObject(dc, v.font ? v.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    int y = m.FirstLineTop();
    for (std::size_t line = m.TopLine(); line < m.ShownLines() && y < client.bottom; ++line) {
        const MemoLine& l = m.LayoutOf(line);
        const MemoModel::LineSelection selected = v.caret ? m.SelectionIn(line) : MemoModel::LineSelection{};
        for (int row = 0; row < l.Rows(); ++row, y += m.RowHeight())
            if (y + m.RowHeight() > 0 && y < client.bottom)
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
    v.model.Trim();
    if (SetBars(v))  // lines drawn now may be wider than any before
        Invalidate(v);
}

void SetFont(MemoView& v, HFONT font)
{
    v.font = font;
    v.measure.SetFont(font);
    v.model.SetMeasure(&v.measure);
    if (!v.waiting)
        v.model.TakeInLines();
    if (v.caret) {  // the caret is a row high
        DestroyCaret();
        CreateCaret(v.hwnd, nullptr, 1, v.model.RowHeight());
        v.caretShown = false;
        v.caretAt = {-1, -1};
    }
    Sync(v);
}

void Resized(MemoView& v)
{
    const RECT client = ClientOf(v);
    v.model.Resize(client.right, client.bottom);
    if (!v.waiting)
        v.model.TakeInLines();
    Sync(v);
}

// --- mouse ------------------------------------------------------------------------------

void ShowContextMenu(MemoView& v, LPARAM where)
{
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) {  // from the keyboard: at the caret
        const MemoModel::Point caret = v.model.CharPoint(v.model.Cursor()).value_or(MemoModel::Point{});
        at = {caret.x, caret.y + v.model.RowHeight()};
        ClientToScreen(v.hwnd, &at);
    }
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (v.model.HasSelection() ? 0 : MF_GRAYED), kCopyCommand, L"&Copy\tCtrl+C");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (v.model.ShownLines() ? 0 : MF_GRAYED), kSelectAllCommand, L"Select &All\tCtrl+A");
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, v.hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopyCommand) {
        Copy(v);
    } else if (chosen == kSelectAllCommand) {
        v.model.SelectAll();
        Sync(v);
    }
}

void MouseDown(MemoView& v, WPARAM wParam, LPARAM lParam)
{
    SetFocus(v.hwnd);
    SetCapture(v.hwnd);
    v.dragging = true;
    v.dragPoint = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    v.model.MoveCursor(v.model.PositionAt(PointOf(lParam)), wParam & MK_SHIFT);  // Shift+click extends the selection
    Sync(v);
}

void MouseMove(MemoView& v, LPARAM lParam)
{
    if (!v.dragging)
        return;
    v.dragPoint = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    v.model.MoveCursor(v.model.PositionAt(PointOf(lParam)), true);
    Sync(v);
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
    v.model.DragScroll(static_cast<int>(v.dragPoint.y));
    v.model.MoveCursor(v.model.PositionAt({static_cast<int>(v.dragPoint.x), static_cast<int>(v.dragPoint.y)}), true);
    Sync(v);
}

void FocusChanged(MemoView& v, bool focused)
{
    Invalidate(v);  // the selection shows or hides
    if (focused) {
        CreateCaret(v.hwnd, nullptr, 1, v.model.RowHeight());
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
    TakeInLines(v);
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
        v.model.SelectWord(v.model.PositionAt(PointOf(lParam)));
        Sync(v);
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
        SetBars(v);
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
        auto* view = new MemoView(hwnd, memo);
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
    static const bool registered =
        RegisterWindowClass({.name = kMemoClass, .proc = MemoProc, .cursor = IDC_IBEAM, .style = CS_DBLCLKS});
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
    // Both bars, as asked; a wrapping memo's horizontal one stays disabled.
    const DWORD sideways = (memo.Spec().options & ScrollBars) ? WS_HSCROLL : 0;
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
    if (view->showLastLine)  // the view and the cursor go back to the end
        view->model.GoToEnd();
    TakeInLines(*view);
}

// Each answers with every line taken in, as the view shows them once it has its messages.
bool MemoCharacterPoint(const TMemo& memo, std::size_t line, int column, POINT& point)
{
    MemoView* view = ViewOfMemo(memo);
    if (view)
        CatchUp(*view);
    const std::optional<MemoModel::Point> at = view ? view->model.CharPoint({line, column}) : std::nullopt;
    if (at)
        point = {at->x, at->y};
    return at.has_value();
}

std::size_t MemoTopLine(const TMemo& memo)
{
    MemoView* view = ViewOfMemo(memo);
    if (view)
        CatchUp(*view);
    return view ? view->model.TopLine() : 0;
}

std::size_t MemoBottomLine(const TMemo& memo)
{
    MemoView* view = ViewOfMemo(memo);
    if (view)
        CatchUp(*view);
    return view ? view->model.BottomLine() : 0;
}

std::size_t MemoLaidOutLines(const TMemo& memo)
{
    const MemoView* view = ViewOfMemo(memo);
    return view ? view->model.LaidOutLines() : 0;
}

}  // namespace ferrix
