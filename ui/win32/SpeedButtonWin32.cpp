// The speed button on Win32: a window class of its own. It never takes the keyboard
// focus; a flat one is framed only while the pointer rests on it; it answers BM_CLICK
// (which the form's access keys send) and tells its form of a click as a push button does.
// Where a visual style is active it is drawn in it, as the push buttons beside it are.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include "ui/Layout.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr wchar_t kSpeedButtonClass[] = L"FerrixSpeedButton";
constexpr LONG_PTR kFlatStyle = 0x0001;  // the window style bit that makes a speed button flat

struct SpeedButtonState {
    HFONT font = nullptr;
    HTHEME theme = nullptr;  // the visual style's buttons (a flat one's: a toolbar's); none in the classic look
    bool hot = false;      // the pointer rests on it
    bool pressed = false;  // the left button went down on it and is still down
    bool inside = false;   // ... and the pointer is over it
};

SpeedButtonState* StateOf(HWND hwnd)
{
    return reinterpret_cast<SpeedButtonState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool IsFlat(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE) & kFlatStyle; }

void Clicked(HWND hwnd)
{
    if (IsWindowEnabled(hwnd))
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
}

void OpenTheme(HWND hwnd, SpeedButtonState& state)
{
    if (state.theme)
        CloseThemeData(state.theme);
    state.theme = OpenThemeData(hwnd, IsFlat(hwnd) ? L"TOOLBAR" : L"BUTTON");  // nullptr without a style
}

// The visual style's button: a push button, or a flat one's toolbar button, which
// shows nothing of itself until the pointer rests on it.
void PaintThemed(HWND hwnd, const SpeedButtonState& state, HDC dc, RECT r)
{
    const bool down = state.pressed && state.inside;
    const bool enabled = IsWindowEnabled(hwnd);
    const bool flat = IsFlat(hwnd);
    const int part = flat ? int{TP_BUTTON} : int{BP_PUSHBUTTON};
    int look = flat ? int{TS_NORMAL} : int{PBS_NORMAL};
    if (!enabled)
        look = flat ? int{TS_DISABLED} : int{PBS_DISABLED};
    else if (down)
        look = flat ? int{TS_PRESSED} : int{PBS_PRESSED};
    else if (state.hot)
        look = flat ? int{TS_HOT} : int{PBS_HOT};
    DrawThemeParentBackground(hwnd, dc, &r);
    if (!flat || look != TS_NORMAL)
        DrawThemeBackground(state.theme, dc, part, look, &r, nullptr);
    RECT content = r;
    GetThemeBackgroundContentRect(state.theme, dc, part, look, &r, &content);
    const std::wstring text = WindowText(hwnd);
    const HGDIOBJ old = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
    DrawThemeText(state.theme, dc, part, look, text.c_str(), -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &content);
    SelectObject(dc, old);
}

// Draws the button on `dc`: a paint's, or a parent's that prints it (WM_PRINTCLIENT).
void Draw(HWND hwnd, const SpeedButtonState& state, HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    if (state.theme) {
        PaintThemed(hwnd, state, dc, r);
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const bool down = state.pressed && state.inside;
    const bool enabled = IsWindowEnabled(hwnd);
    if (!IsFlat(hwnd))
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0));
    else if (enabled && (state.hot || down))
        DrawEdge(dc, &r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    if (down)
        OffsetRect(&r, 1, 1);
    const std::wstring text = WindowText(hwnd);
    const HGDIOBJ old = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {  // embossed, as disabled buttons are drawn
        RECT shadow = r;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, text.c_str(), -1, &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
}

void Paint(HWND hwnd, const SpeedButtonState& state)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    Draw(hwnd, state, dc);
    EndPaint(hwnd, &paint);
}

void Update(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

bool ContainsPoint(HWND hwnd, LPARAM lParam)
{
    RECT r;
    GetClientRect(hwnd, &r);
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&r, point);
}

LRESULT Mouse(HWND hwnd, SpeedButtonState& state, UINT message, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        const bool inside = ContainsPoint(hwnd, lParam);
        if (!state.hot) {
            state.hot = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&track);
            Update(hwnd);
        }
        if (state.pressed && inside != state.inside) {
            state.inside = inside;
            Update(hwnd);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        state.hot = false;
        Update(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        SetCapture(hwnd);
        state.pressed = state.inside = true;
        Update(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        const bool click = state.pressed && ContainsPoint(hwnd, lParam);
        state.pressed = false;
        ReleaseCapture();
        Update(hwnd);
        if (click)
            Clicked(hwnd);
        return 0;
    }
    default: return 0;
    }
}

LRESULT Handle(HWND hwnd, SpeedButtonState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(hwnd, state); return 0;
    case WM_PRINTCLIENT: Draw(hwnd, state, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_THEMECHANGED: OpenTheme(hwnd, state); Update(hwnd); return 0;
    case WM_ERASEBKGND: return TRUE;  // the paint fills everything
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return Mouse(hwnd, state, message, lParam);
    case WM_CAPTURECHANGED:
        if (state.pressed) {
            state.pressed = false;
            Update(hwnd);
        }
        return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFOCUS:  // never keeps the focus: back to where it came from
        if (wParam)
            SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_GETDLGCODE: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BM_CLICK: Clicked(hwnd); return 0;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            Update(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state.font);
    case WM_ENABLE: Update(hwnd); return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        Update(hwnd);
        return result;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The state lives from WM_NCCREATE to WM_NCDESTROY, which comes even when creation fails.
LRESULT CALLBACK SpeedButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new SpeedButtonState));
    SpeedButtonState* state = StateOf(hwnd);
    if (message == WM_CREATE && state)
        OpenTheme(hwnd, *state);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (state && state->theme)
            CloseThemeData(state->theme);
        delete state;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return state ? Handle(hwnd, *state, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterSpeedButtonClass()
{
    // fails harmlessly when already registered
    RegisterWindowClass({.name = kSpeedButtonClass, .proc = SpeedButtonProc, .cursor = IDC_ARROW});
}

HWND CreateSpeedButtonWindow(HWND form, const ControlSpec& spec, UINT id)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ((spec.options & Flat) ? kFlatStyle : 0);
    return CreateWindowExW(0, kSpeedButtonClass, Wide(spec.caption).c_str(), style, 0, 0, 0, 0, form,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

}  // namespace ferrix
