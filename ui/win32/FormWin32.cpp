// Forms on Win32: each form is a top-level window of the class "FerrixForm" that
// sends its controls' notifications, timers and posted calls to the face.
#include <algorithm>
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "ui/Application.h"
#include "ui/Buttons.h"
#include "ui/Timer.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr wchar_t kFormClass[] = L"FerrixForm";
constexpr int kProgramIconId = 1;  // the program file's icon resource

// The program file's icon at the system's size `metric` (SM_CXICON, SM_CXSMICON);
// shared, so never destroyed.
HICON ProgramIcon(int metric)
{
    const int size = GetSystemMetrics(metric);
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, size, size, LR_SHARED));
}

std::vector<TForm*>& Modal()
{
    static std::vector<TForm*> forms;
    return forms;
}

NativeForm* NativeOf(HWND hwnd) { return reinterpret_cast<NativeForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

DWORD StyleFor(BorderStyle border)
{
    constexpr DWORD fixed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    return border == BorderStyle::Sizeable ? WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN : fixed;
}

DWORD ExStyleFor(BorderStyle border)
{
    return WS_EX_CONTROLPARENT | (border == BorderStyle::Dialog ? WS_EX_DLGMODALFRAME : 0);
}

HFONT MakeFont(const FormLayout& layout, bool bold, int dpi)
{
    LOGFONTW font{};
    font.lfHeight = -ScaleDpi(layout.fontHeight, dpi);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, Wide(layout.fontName).c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// A function of user32 that older systems (and Wine 8) may lack: nullptr there.
template <class Function>
Function User32Function(const char* name)
{
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

// The window size for the client area `client` at `dpi`: the frame and caption at
// that density where the system can tell, else at the system's.
SIZE FrameSize(Size client, BorderStyle border, int dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, client.width, client.height};
    if (!adjustForDpi || !adjustForDpi(&frame, StyleFor(border), FALSE, ExStyleFor(border), static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, StyleFor(border), FALSE, ExStyleFor(border));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The form's fonts at the form's density; the old ones go once no control uses them.
void MakeFonts(NativeForm& native, const FormLayout& layout)
{
    const HFONT oldFont = native.font;
    const HFONT oldBold = native.boldFont;
    native.font = MakeFont(layout, false, native.dpi);
    native.boldFont = MakeFont(layout, true, native.dpi);
    if (native.form)
        for (const auto& component : native.form->Components())
            RescaleControl(*component);
    if (oldFont)
        DeleteObject(oldFont);
    if (oldBold)
        DeleteObject(oldBold);
}

// Gives the window the client area `client` with the frame it has now, should the
// frame foreseen for its density differ from the one it has.
void FitClientArea(HWND hwnd, Size client)
{
    RECT window, inside;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &inside);
    if (inside.right == client.width && inside.bottom == client.height)
        return;
    SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left + client.width - inside.right,
                 window.bottom - window.top + client.height - inside.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window went to a display of another density: fonts and controls scaled to it, a
// fixed window sized exactly to its scaled layout, a sizeable one as the system suggests.
void DpiChanged(NativeForm& native, int dpi, const RECT& suggested)
{
    TForm& form = *native.form;
    const int oldDpi = native.dpi;
    if (dpi == oldDpi || dpi <= 0)
        return;
    native.dpi = dpi;
    MakeFonts(native, form.Layout());
    SetWindowPos(native.hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (form.Layout().border != BorderStyle::Sizeable)
        FitClientArea(native.hwnd, ScaleDpi(form.Layout().clientSize, dpi));
    form.DpiChanged(oldDpi);
}

// Every form opens centred in the work area, the first time it is shown.
void CentreOnce(NativeForm& native)
{
    if (native.centred)
        return;
    native.centred = true;
    RECT area, window;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(native.hwnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    SetWindowPos(native.hwnd, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// What a push button of the form answers to Enter: the focused one, else the default.
LRESULT DefaultId(const NativeForm& native)
{
    const HWND focus = GetFocus();
    if (focus && GetParent(focus) == native.hwnd) {
        const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, 0, 0);
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
    }
    return native.defaultId ? MAKELRESULT(native.defaultId, DC_HASDEFID) : 0;
}

void Command(NativeForm& native, WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (!control && id == IDCANCEL && native.cancel)  // Escape
        control = WindowOf(static_cast<TControl&>(*native.cancel));
    if (!control)
        control = GetDlgItem(native.hwnd, id);  // Enter: the default button's identifier
    const auto found = native.controls.find(control);
    if (found == native.controls.end())
        return;
    TComponent& component = *found->second;
    if (ListCommand(component, code))
        return;
    if (code == BN_CLICKED && IsWindowEnabled(control))
        if (auto* button = dynamic_cast<TButtonControl*>(&component))
            button->Click();
}

void RunPosted(NativeForm& native)
{
    while (!native.posted.empty()) {
        const std::function<void()> call = std::move(native.posted.front());
        native.posted.pop_front();
        try {
            call();
        } catch (const std::exception& error) {
            TApplication::Instance()->ShowException(error);
        }
    }
}

// Deactivated, the form remembers its focused control; activated, it gives it the
// focus again (the first of its tab order the first time). Returns false when it
// has no such control.
bool Activated(NativeForm& native, WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && GetParent(focus) == native.hwnd)
            native.lastFocus = focus;
        return true;
    }
    const HWND target = native.lastFocus && IsWindow(native.lastFocus) ? native.lastFocus : native.firstFocus;
    if (!target || !IsWindowEnabled(target) || !IsWindowVisible(target))
        return false;
    SetFocus(target);
    return true;
}

bool SetWaitCursor(const NativeForm& native, LPARAM lParam)
{
    if (native.cursor != Cursor::Wait || LOWORD(lParam) != HTCLIENT)
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

LRESULT HandleFormMessage(NativeForm& native, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TForm& form = *native.form;
    switch (message) {
    case WM_CLOSE: form.Closed(); return 0;  // always accepted; the window only hides
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        form.Painted();
        return 0;
    }
    case WM_SHOWWINDOW:
        if (wParam)
            for (const auto& component : form.Components())
                if (component->Kind() == ControlKind::Memo)
                    FlushMemo(*component);
        break;
    case WM_WINDOWPOSCHANGED:
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)
            form.Shown();
        break;
    case WM_SIZE: form.Realign(); return 0;
    case WM_DPICHANGED: DpiChanged(native, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_ACTIVATE:
        if (Activated(native, wParam))
            return 0;
        break;
    case WM_COMMAND: Command(native, wParam, lParam); return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        LRESULT result = 0;
        if (const auto found = native.controls.find(header.hwndFrom);
            found != native.controls.end() && TreeNotify(*found->second, header, result))
            return result;
        break;
    }
    case WM_MEASUREITEM: {  // comes while the drive selector is made, before it is known here
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_COMBOBOX || item.itemID == static_cast<UINT>(-1))
            break;  // the closed field is fitted to the layout's height later
        item.itemHeight = std::max<UINT>(item.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYSMICON) + 2));
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (const auto found = native.controls.find(item.hwndItem);
            found != native.controls.end() && DrawListItem(*found->second, item))
            return TRUE;
        break;
    }
    case WM_TIMER:
        if (const auto found = native.timers.find(static_cast<UINT>(wParam)); found != native.timers.end()) {
            auto& timer = static_cast<TTimer&>(*found->second);
            Raise(timer.OnTimer, &timer);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (SetWaitCursor(native, lParam))
            return TRUE;
        break;
    case DM_GETDEFID: return DefaultId(native);
    case kPostedCallMessage: RunPosted(native); return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The form's data lives with the face; the window only points to it, from
// WM_NCCREATE until WM_NCDESTROY, which comes even when creation fails half-way.
LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* native = static_cast<NativeForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        native->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
    }
    NativeForm* native = NativeOf(hwnd);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (native)
            native->hwnd = nullptr;
    }
    if (!native || !native->ready)  // the face's form is not complete yet
        return DefWindowProcW(hwnd, message, wParam, lParam);
    try {
        return HandleFormMessage(*native, hwnd, message, wParam, lParam);
    } catch (const std::exception& error) {
        // Nothing may unwind through the system's frames: the error box, and on.
        TApplication::Instance()->ShowException(error);
    }
    return 0;
}

}  // namespace

bool RegisterWindowClass(const WindowClassSpec& spec)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = spec.style;
    windowClass.lpfnWndProc = spec.proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = spec.cursor ? LoadCursorW(nullptr, spec.cursor) : nullptr;
    windowClass.hbrBackground = spec.background;
    windowClass.lpszClassName = spec.name;
    if (spec.programIcon) {
        windowClass.hIcon = ProgramIcon(SM_CXICON);
        windowClass.hIconSm = ProgramIcon(SM_CXSMICON);
    }
    return RegisterClassExW(&windowClass) != 0;
}

void RegisterFormClass()
{
    // Every window of the program shows its icon, not the system's anonymous one.
    RegisterWindowClass({.name = kFormClass,
                         .proc = FormProc,
                         .cursor = IDC_ARROW,
                         .background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                         .programIcon = true});  // fails harmlessly when already registered
}

NativeForm::~NativeForm()
{
    ready = false;  // the face's form is going: no message reaches it any more
    if (hwnd)
        DestroyWindow(hwnd);
    if (font)
        DeleteObject(font);
    if (boldFont)
        DeleteObject(boldFont);
}

void NativeDelete::operator()(NativeForm* native) const noexcept { delete native; }

NativePtr<NativeForm> CreateNativeForm(TForm& form, TForm* owner, const FormLayout& layout)
{
    NativePtr<NativeForm> native(new NativeForm);
    native->form = &form;
    const SIZE unscaled = FrameSize(layout.clientSize, layout.border, kLayoutDpi);
    CreateWindowExW(ExStyleFor(layout.border), kFormClass, Wide(layout.caption).c_str(), StyleFor(layout.border),
                    CW_USEDEFAULT, CW_USEDEFAULT, unscaled.cx, unscaled.cy, owner ? WindowOf(*owner) : nullptr,
                    nullptr, GetModuleHandleW(nullptr), native.get());
    if (!native->hwnd)
        throw Error("Cannot create the window " + std::string(layout.name));
    // Its display is known once it exists: the layout is scaled to that one's density.
    native->dpi = WindowDpi(native->hwnd);
    MakeFonts(*native, layout);
    const SIZE frame = FrameSize(ScaleDpi(layout.clientSize, native->dpi), layout.border, native->dpi);
    SetWindowPos(native->hwnd, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitClientArea(native->hwnd, ScaleDpi(layout.clientSize, native->dpi));
    if (layout.programIcon) {
        SendMessageW(native->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON)));
        SendMessageW(native->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON)));
    }
    return native;
}

// Tab order is the order of the windows: the layout's tab order first, then the
// rest; group boxes last, so that they never paint over what they frame.
void FinishNativeForm(TForm& form, const FormLayout& layout)
{
    NativeForm& native = form.Native();
    native.ready = true;
    HWND previous = HWND_TOP;
    for (const char* name : layout.tabOrder) {
        const HWND hwnd = WindowOf(*form.Find<TControl>(name));
        SetWindowPos(hwnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = hwnd;
        if (!native.firstFocus)
            native.firstFocus = hwnd;
    }
    for (const ControlSpec& spec : layout.controls) {
        TComponent& component = *form.FindComponent(spec.name);
        // A window without a tab order gives the first control that takes the focus
        // the focus, not itself: its keys (Ctrl+A, Ctrl+C in a log) work at once.
        if (const HWND hwnd = component.Native().hwnd;
            !native.firstFocus && hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP))
            native.firstFocus = hwnd;
        if (spec.kind == ControlKind::GroupBox)
            SetWindowPos(WindowOf(static_cast<TControl&>(component)), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (spec.options & DefaultButton)
            native.defaultId = component.Native().id;
        if (spec.options & CancelButton)
            native.cancel = &component;
    }
}

HWND WindowOf(const TForm& form) { return form.Native().hwnd; }

TForm* FormOfWindow(HWND hwnd)
{
    wchar_t name[32];
    if (!hwnd || !GetClassNameW(hwnd, name, 32) || lstrcmpW(name, kFormClass) != 0)
        return nullptr;
    const NativeForm* native = NativeOf(hwnd);
    return native ? native->form : nullptr;
}

const std::vector<TForm*>& ModalForms() { return Modal(); }

HFONT FormFont(const TForm& form, bool bold) { return bold ? form.Native().boldFont : form.Native().font; }

int WindowDpi(HWND hwnd)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow && hwnd)
        if (const UINT dpi = getDpiForWindow(hwnd); dpi > 0)
            return static_cast<int>(dpi);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kLayoutDpi;
}

int TForm::Dpi() const { return native_->dpi; }

std::string TForm::Caption() const { return Narrow(WindowText(native_->hwnd)); }

void TForm::SetCaption(const std::string& caption) { SetWindowTextW(native_->hwnd, Wide(caption).c_str()); }

Size TForm::ClientSize() const
{
    RECT client;
    GetClientRect(native_->hwnd, &client);
    return {client.right, client.bottom};
}

void TForm::Show()
{
    CentreOnce(*native_);
    ShowWindow(native_->hwnd, SW_SHOW);
    SetForegroundWindow(native_->hwnd);
    UpdateWindow(native_->hwnd);
}

void TForm::Hide() { ShowWindow(native_->hwnd, SW_HIDE); }

bool TForm::Visible() const { return IsWindowVisible(native_->hwnd); }

void TForm::Close() { SendMessageW(native_->hwnd, WM_CLOSE, 0, 0); }

// Every other window of the program takes no input while the form is shown; the
// loop ends when the form's modal result is set or the program ends.
void TForm::RunModal()
{
    DrawPendingLabels();  // no modal window opens over a text still waiting for its frame
    std::vector<HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM list) {
            if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    const HWND previous = GetActiveWindow();
    for (HWND hwnd : disabled)
        EnableWindow(hwnd, FALSE);
    native_->modal = true;
    native_->endModal = false;
    Modal().push_back(this);
    Show();
    MSG msg;
    while (!native_->endModal) {
        const BOOL got = GetMessageServing(msg);
        if (got <= 0) {
            PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : 0);  // for the loop that waits for it
            break;
        }
        if (!PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    std::erase(Modal(), this);
    native_->modal = false;
    for (HWND hwnd : disabled)
        if (IsWindow(hwnd))
            EnableWindow(hwnd, TRUE);
    Hide();
    if (previous && IsWindow(previous) && IsWindowVisible(previous))
        SetActiveWindow(previous);
}

void TForm::EndModal()
{
    if (native_->modal) {
        native_->endModal = true;
        PostMessageW(native_->hwnd, WM_NULL, 0, 0);  // wakes the modal loop
    } else {
        Hide();
    }
}

Cursor TForm::GetCursor() const { return native_->cursor; }

// Takes effect at once where the pointer rests on the form, else when it comes.
void TForm::SetCursor(Cursor cursor)
{
    native_->cursor = cursor;
    POINT point;
    if (!GetCursorPos(&point))
        return;
    const HWND under = WindowFromPoint(point);
    if (under && GetAncestor(under, GA_ROOT) == native_->hwnd)
        ::SetCursor(LoadCursorW(nullptr, cursor == Cursor::Wait ? IDC_WAIT : IDC_ARROW));
}

void TForm::Post(std::function<void()> call)
{
    native_->posted.push_back(std::move(call));
    PostMessageW(native_->hwnd, kPostedCallMessage, 0, 0);
}

}  // namespace ferrix
