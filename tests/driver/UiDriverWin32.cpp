// The test driver on the Win32 back end: the messages a person's mouse and keyboard
// would send, through the same keyboard interface as the program's message loops.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>

#include "UiDriver.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

namespace ferrix::test {

namespace {

using Clock = std::chrono::steady_clock;

UINT VirtualKey(Key key)
{
    switch (key) {
    case Key::Tab: return VK_TAB;
    case Key::Return: return VK_RETURN;
    case Key::Escape: return VK_ESCAPE;
    case Key::Space: return VK_SPACE;
    case Key::Up: return VK_UP;
    case Key::Down: return VK_DOWN;
    case Key::Left: return VK_LEFT;
    case Key::Right: return VK_RIGHT;
    case Key::Home: return VK_HOME;
    case Key::End: return VK_END;
    case Key::PageUp: return VK_PRIOR;
    case Key::PageDown: return VK_NEXT;
    case Key::F4: return VK_F4;
    }
    return 0;
}

bool IsExtendedKey(UINT vk)
{
    return vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END ||
           vk == VK_PRIOR || vk == VK_NEXT;
}

// While it lives, the thread's keyboard state has Shift, Control and Alt down as
// `modifiers` says, for whoever asks GetKeyState.
class HeldModifiers {
public:
    explicit HeldModifiers(unsigned modifiers)
    {
        GetKeyboardState(before_);
        BYTE held[256];
        std::copy(std::begin(before_), std::end(before_), std::begin(held));
        const auto hold = [&](int key, bool down) { held[key] = down ? 0x80 : 0; };
        hold(VK_SHIFT, modifiers & ShiftKey);
        hold(VK_CONTROL, modifiers & ControlKey);
        hold(VK_MENU, modifiers & AltKey);
        SetKeyboardState(held);
    }
    ~HeldModifiers() { SetKeyboardState(before_); }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;

private:
    BYTE before_[256] = {};
};

// Hands `msg` to the window as the program's message loops do, then handles what it caused.
void Deliver(MSG msg)
{
    msg.time = GetTickCount();
    if (!PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    TApplication::Instance()->ProcessMessages();
}

LPARAM KeyData(UINT vk, bool alt, bool up)
{
    LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16);
    if (IsExtendedKey(vk))
        data |= 1 << 24;
    if (alt)
        data |= 1 << 29;
    if (up)
        data |= (1u << 30) | (1u << 31);
    return data;
}

HWND KeyTarget(TControl* target) { return target ? WindowOf(*target) : GetFocus(); }

LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// The message boxes of this thread that are on screen; the one that takes input last.
HWND ActiveBox()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM result) {
            wchar_t name[16];
            if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && GetClassNameW(hwnd, name, 16) &&
                lstrcmpW(name, L"#32770") == 0)
                *reinterpret_cast<HWND*>(result) = hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The text and the icon of a message box: its static controls.
void ReadBox(HWND box, ModalView& view)
{
    const HICON icon = LoadIconW(nullptr, IDI_ERROR);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16];
        if (!GetClassNameW(child, name, 16) || lstrcmpiW(name, L"Static") != 0 || !IsWindowVisible(child))
            continue;
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            if (reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == icon)
                view.icon = BoxIcon::Error;
        } else if (GetWindowTextLengthW(child) > 0) {
            view.text = Narrow(WindowText(child));
        }
    }
}

struct Pollers {
    std::map<UINT_PTR, Poller*> byTimer;
    std::vector<Poller*> eachMessage;
    HHOOK hook = nullptr;
};

Pollers& AllPollers()
{
    static Pollers pollers;
    return pollers;
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        TApplication::Instance()->ProcessMessages();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return done();
        WaitForMessage(static_cast<DWORD>(left < 20 ? left : 20));
    }
}

void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

bool WaitShown(TForm& form)
{
    const HWND hwnd = WindowOf(form);
    return PumpUntil([&] { return IsWindowVisible(hwnd) && !GetUpdateRect(hwnd, nullptr, FALSE); });
}

bool WaitActive(TForm& form)
{
    const HWND hwnd = WindowOf(form);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
    return PumpUntil([&] { return GetActiveWindow() == hwnd; });
}

// A real click on a disabled or hidden control does not reach it.
void Click(TControl& control)
{
    const HWND hwnd = WindowOf(control);
    if (!hwnd || !IsWindowEnabled(hwnd) || !IsWindowVisible(hwnd))
        return;
    RECT r;
    GetClientRect(hwnd, &r);
    const LPARAM centre = Point(r.right / 2, r.bottom / 2);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, centre);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, centre);
    TApplication::Instance()->ProcessMessages();
}

// The clicks are posted, as the mouse's are: the tree follows a pressed button in a
// loop of its own until the button goes up.
void DoubleClickEntry(TDirectoryListBox& list, int row)
{
    const HWND hwnd = WindowOf(list);
    const HTREEITEM item = EntryItem(list, row);
    TreeView_EnsureVisible(hwnd, item);
    RECT r{};
    TreeView_GetItemRect(hwnd, item, &r, TRUE);
    const LPARAM centre = Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(hwnd, WM_LBUTTONUP, 0, centre);
    PostMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
    PostMessageW(hwnd, WM_LBUTTONUP, 0, centre);
    TApplication::Instance()->ProcessMessages();
}

void SelectEntry(TDirectoryListBox& list, int row)
{
    const HWND hwnd = WindowOf(list);
    SetFocus(hwnd);
    TreeView_SelectItem(hwnd, EntryItem(list, row));
}

void PressKey(Key key, TControl* target, unsigned modifiers)
{
    const UINT vk = VirtualKey(key);
    const bool alt = modifiers & AltKey;
    const HeldModifiers held(modifiers);
    const HWND hwnd = KeyTarget(target);
    const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
    Deliver({hwnd, down, vk, KeyData(vk, alt, false), 0, {}});
    Deliver({KeyTarget(target), up, vk, KeyData(vk, alt, true), 0, {}});
}

// Line ends as "\n", as the tests compare them on every system.
std::string ClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return {};
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = wide;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    std::wstring lines;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
            lines += text[i];
    return Narrow(lines);
}

namespace {

// The left edge of the character at `column` of `line` (in view), one pixel into its
// row, in the memo's client area.
LPARAM CharacterPoint(const TMemo& memo, int line, int column)
{
    POINT at{0, 0};
    if (!MemoCharacterPoint(memo, static_cast<std::size_t>(line), column, at))
        return Point(0, 0);
    return Point(at.x, at.y + 1);
}

}  // namespace

void DragSelect(TMemo& memo, int fromLine, int fromColumn, int toLine, int toColumn)
{
    const HWND view = WindowOf(memo);
    const LPARAM to = CharacterPoint(memo, toLine, toColumn);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, CharacterPoint(memo, fromLine, fromColumn));
    SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, to);
    SendMessageW(view, WM_LBUTTONUP, 0, to);
    TApplication::Instance()->ProcessMessages();
}

void ClickAt(TMemo& memo, int line, int column)
{
    const HWND view = WindowOf(memo);
    const LPARAM at = CharacterPoint(memo, line, column);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(view, WM_LBUTTONUP, 0, at);
    TApplication::Instance()->ProcessMessages();
}

// The thumb dragged there: while it moves, the bar's track position holds its place
// (all 32 bits; the message carries only the low 16), then it is let go there.
void ScrollMemo(TMemo& memo, double fraction)
{
    TApplication::Instance()->ProcessMessages();  // the scroll bar as it shows after new lines
    const HWND view = WindowOf(memo);
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(view, SB_VERT, &bar);
    const int last = bar.nMax - static_cast<int>(bar.nPage > 0 ? bar.nPage - 1 : 0);
    const int position = bar.nMin + static_cast<int>(fraction * (last - bar.nMin));
    bar.fMask = SIF_POS;
    bar.nPos = position;
    SetScrollInfo(view, SB_VERT, &bar, FALSE);
    for (const WORD request : {WORD{SB_THUMBTRACK}, WORD{SB_THUMBPOSITION}})
        SendMessageW(view, WM_VSCROLL, MAKEWPARAM(request, static_cast<WORD>(position)), 0);
    SendMessageW(view, WM_VSCROLL, SB_ENDSCROLL, 0);
    UpdateWindow(view);
}

int TopLine(const TMemo& memo) { return static_cast<int>(MemoTopLine(memo)); }

int BottomLine(const TMemo& memo) { return static_cast<int>(MemoBottomLine(memo)); }

// The character a key makes, as TranslateMessage would post it; with Alt, the
// system character that access keys answer to; with Ctrl, the key pressed and let
// go, which the system turns into the shortcut's control character.
void TypeLetter(char letter, TControl* target, unsigned modifiers)
{
    const auto vk = static_cast<UINT>(VkKeyScanW(static_cast<wchar_t>(letter)) & 0xFF);
    const bool alt = modifiers & AltKey;
    const HeldModifiers held(modifiers);
    if (modifiers & ControlKey) {
        Deliver({KeyTarget(target), WM_KEYDOWN, vk, KeyData(vk, alt, false), 0, {}});
        Deliver({KeyTarget(target), WM_KEYUP, vk, KeyData(vk, alt, true), 0, {}});
        return;
    }
    const UINT message = alt ? WM_SYSCHAR : WM_CHAR;
    Deliver({KeyTarget(target), message, static_cast<WPARAM>(letter), KeyData(vk, alt, false), 0, {}});
}

TControl* FocusedControl() { return ControlOfWindow(GetFocus()); }

void CloseByUser(TForm& form) { SendMessageW(WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0); }

void RepaintAndMove(TForm& form, int dx, int dy)
{
    const HWND hwnd = WindowOf(form);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r;
    GetWindowRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

std::optional<ModalView> ActiveModal()
{
    ModalView view;
    if (const HWND box = ActiveBox()) {
        view.title = Narrow(WindowText(box));
        ReadBox(box, view);
        return view;
    }
    if (ModalForms().empty() || !ModalForms().back()->Visible())
        return std::nullopt;
    view.form = ModalForms().back();
    view.title = view.form->Caption();
    return view;
}

void DismissBox()
{
    if (const HWND box = ActiveBox())
        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

// A poller runs on a timer of the thread, which every message loop dispatches; one
// that asks for no delay also runs whenever a message is taken from the queue and at
// each call of ProcessMessages, so that it sees each point where a copy run lets
// messages through.
struct Poller::Impl {
    std::function<void()> tick;
    UINT_PTR timer = 0;
    bool busy = false;

    void Tick()
    {
        if (busy)
            return;
        busy = true;
        tick();
        busy = false;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
    {
        if (const auto found = AllPollers().byTimer.find(id); found != AllPollers().byTimer.end())
            found->second->impl_->Tick();
    }
    static void TickEachMessage()
    {
        for (Poller* poller : std::vector<Poller*>(AllPollers().eachMessage))
            poller->impl_->Tick();
    }
    static LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION && wParam == PM_REMOVE)
            TickEachMessage();
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};

Poller::Poller(int ms, std::function<void()> tick) : impl_(std::make_unique<Impl>())
{
    impl_->tick = std::move(tick);
    impl_->timer = SetTimer(nullptr, 0, static_cast<UINT>(ms < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : ms),
                            &Impl::OnTimer);
    AllPollers().byTimer[impl_->timer] = this;
    if (ms == 0) {
        AllPollers().eachMessage.push_back(this);
        if (!AllPollers().hook)
            AllPollers().hook = SetWindowsHookExW(WH_GETMESSAGE, &Impl::OnMessage, nullptr, GetCurrentThreadId());
        MessagePointObserver() = &Impl::TickEachMessage;  // also where no message waits
    }
}

Poller::~Poller()
{
    KillTimer(nullptr, impl_->timer);
    AllPollers().byTimer.erase(impl_->timer);
    std::erase(AllPollers().eachMessage, this);
    if (AllPollers().eachMessage.empty() && AllPollers().hook) {
        UnhookWindowsHookEx(AllPollers().hook);
        AllPollers().hook = nullptr;
        MessagePointObserver() = nullptr;
    }
}

bool IsBold(const TControl& control)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(WindowOf(control), WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfWeight >= FW_BOLD;
}

std::string Hint(const TControl& control)
{
    const HWND form = WindowOf(control.Form());
    const HWND tooltip = control.Form().Native().tooltip;
    if (!tooltip)
        return {};
    wchar_t text[256] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(WindowOf(control));
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return Narrow(text);
}

bool TakesFocus(const TControl& control) { return GetWindowLongW(WindowOf(control), GWL_STYLE) & WS_TABSTOP; }

bool IsDefaultButton(const TButtonControl& button)
{
    wchar_t name[16];
    const HWND hwnd = WindowOf(button);
    return GetClassNameW(hwnd, name, 16) && lstrcmpiW(name, L"Button") == 0 &&
           (GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

bool IsFixedSize(const TForm& form) { return !(GetWindowLongW(WindowOf(form), GWL_STYLE) & WS_THICKFRAME); }

bool HasMinMaxButtons(const TForm& form)
{
    return GetWindowLongW(WindowOf(form), GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
}

// The tree lays out its items at this height (Wine's item rectangles are a pixel short of it).
int EntryHeight(const TDirectoryListBox& list) { return TreeView_GetItemHeight(WindowOf(list)); }

ListWork ListWorkOf(const TDirectoryListBox& list)
{
    const DirectoryListWork work = WorkOf(list);
    return {work.rowsMade, work.iconLookups, work.wakeUps};
}

bool IsEntryEmphasised(const TDirectoryListBox& list, int row) { return EntryShownBold(list, row); }

bool ShowsItsEnd(const TMemo& memo)
{
    TApplication::Instance()->ProcessMessages();  // the scroll bar as it shows after new lines
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(WindowOf(memo), SB_VERT, &info))
        return true;  // no scroll bar: everything shows
    return info.nPos + static_cast<int>(info.nPage) > info.nMax;
}

}  // namespace ferrix::test
