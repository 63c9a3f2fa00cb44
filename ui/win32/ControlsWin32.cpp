// The standard controls on Win32: each control of a layout becomes the window of its
// kind, a child of its form's window at its place in its parent.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <chrono>

#include "ui/Buttons.h"
#include "ui/DirectoryListBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/StatusBar.h"
#include "ui/Timer.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr DWORD kTabStop = WS_TABSTOP | WS_GROUP;  // each its own group: arrows move no focus

const TControl* ControlOf(const TComponent& component) { return dynamic_cast<const TControl*>(&component); }

// The client-area position of the parent that `control` lies in (0, 0 for the form).
POINT ParentOrigin(const TControl& control)
{
    if (!control.Parent())
        return {0, 0};
    const Rect parent = FormRect(*control.Parent());
    return {parent.left, parent.top};
}

// A combo box's window is as high as its list when dropped down.
int WindowHeight(const TControl& control, int height)
{
    return control.Kind() == ControlKind::DriveComboBox ? height + control.Form().Scaled(200) : height;
}

// A drop-down list is as high as its font makes its selection field, which does not
// grow with the density as the layout does: the field is made as high as the layout says.
// The field's height as set and as read back differ by a few pixels in some versions of
// the control: each try corrects the last by what the window still lacks.
void FitComboHeight(HWND combo, int height)
{
    LRESULT field = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    for (int tries = 0; tries < 3 && field != CB_ERR; ++tries) {
        RECT r;
        GetWindowRect(combo, &r);  // the closed list's
        const int lacking = height - (r.bottom - r.top);
        if (lacking == 0 || field + lacking <= 0)
            return;
        field += lacking;
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
}

void MoveControlWindow(const TControl& control)
{
    const NativeComponent& native = control.Native();
    if (!native.hwnd)
        return;
    const POINT origin = ParentOrigin(control);
    SetWindowPos(native.hwnd, nullptr, origin.x + native.bounds.left, origin.y + native.bounds.top,
                 native.bounds.width, WindowHeight(control, native.bounds.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (control.Kind() == ControlKind::DriveComboBox)
        FitComboHeight(native.hwnd, native.bounds.height);
}

bool IsInside(const TControl& control, const TControl& container)
{
    for (const TControl* parent = control.Parent(); parent; parent = parent->Parent())
        if (parent == &container)
            return true;
    return false;
}

// The size of an auto-sized label showing `text` in its font: as wide as the text,
// one line high.
Size LabelSize(HWND label, const std::wstring& text)
{
    const HDC dc = GetDC(label);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    RECT extent{0, 0, 0, 0};
    const UINT prefix = (GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (!text.empty())
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | prefix);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return {static_cast<int>(extent.right), static_cast<int>(metrics.tmHeight)};
}

// A label's text is drawn at most once a display frame, however often a copy run
// sets it: the text and the size change at once, the drawing of a text set within
// a frame of the last one waits for the frame's end (a timer of the label's).
struct PacedText {
    std::chrono::steady_clock::time_point drawnAt;  // when the last text was handed to drawing
    bool drawn = false;
    bool pending = false;  // a text waits for its frame
    RECT dirty{};          // in the form: where the label stood while its text waited
};

constexpr auto kFrame = std::chrono::milliseconds(16);
constexpr UINT_PTR kLabelSubclass = 2;
constexpr UINT_PTR kFrameTimer = 1;

constexpr wchar_t kPaceProperty[] = L"FerrixPacedText";

PacedText* PaceOf(HWND label) { return static_cast<PacedText*>(GetPropW(label, kPaceProperty)); }

void AddDirty(PacedText& pace, const TControl& label)
{
    const Rect r = FormRect(label);
    const RECT now{r.left, r.top, r.left + r.width, r.top + r.height};
    UnionRect(&pace.dirty, &pace.dirty, &now);
}

// Hands the label's text to drawing: the label, and where it stood before in the
// form, are painted with the window's next messages, or here and now when `now` says so.
void HandToDrawing(PacedText& pace, const TControl& label, bool now)
{
    const HWND hwnd = label.Native().hwnd;
    const UINT flags = RDW_INVALIDATE | RDW_ERASE | (now ? RDW_UPDATENOW : 0);
    RedrawWindow(GetParent(hwnd), &pace.dirty, nullptr, flags);  // the form clips its children: the old place only
    RedrawWindow(hwnd, nullptr, nullptr, flags);
    pace.dirty = {};
    pace.pending = false;
    pace.drawn = true;
    pace.drawnAt = std::chrono::steady_clock::now();
    AnnounceLiveText(label, hwnd);
}

void DrawPending(HWND hwnd, bool now)
{
    PacedText* pace = PaceOf(hwnd);
    if (!pace || !pace->pending)
        return;
    KillTimer(hwnd, kFrameTimer);
    if (const TControl* label = ControlOfWindow(hwnd))
        HandToDrawing(*pace, *label, now);
}

// The static control would draw a new text at once; the label keeps it and draws it
// at its frame.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    switch (message) {
    case WM_SETTEXT: return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_TIMER:
        if (wParam != kFrameTimer)
            break;
        DrawPending(hwnd, false);
        return 0;
    case WM_NCDESTROY:
        KillTimer(hwnd, kFrameTimer);
        RemoveWindowSubclass(hwnd, LabelProc, kLabelSubclass);
        RemovePropW(hwnd, kPaceProperty);
        delete reinterpret_cast<PacedText*>(data);
        break;
    default: break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void SetLabelText(TControl& label, const std::string& text)
{
    NativeComponent& native = label.Native();
    PacedText& pace = *PaceOf(native.hwnd);
    const auto sinceDrawn = std::chrono::steady_clock::now() - pace.drawnAt;
    const bool due = !pace.pending && (!IsWindowVisible(native.hwnd) || !pace.drawn || sinceDrawn >= kFrame);
    AddDirty(pace, label);  // a shorter text leaves that much of the form to paint
    const std::wstring wide = Wide(text);
    SetWindowTextW(native.hwnd, wide.c_str());
    if (label.Spec().options & AutoSize) {  // the size follows at once, drawn with the text
        const Size size = LabelSize(native.hwnd, wide);
        native.bounds.width = size.width;
        native.bounds.height = size.height;
        const POINT origin = ParentOrigin(label);
        SetWindowPos(native.hwnd, nullptr, origin.x + native.bounds.left, origin.y + native.bounds.top, size.width,
                     size.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (due) {
        HandToDrawing(pace, label, false);
    } else if (!pace.pending) {
        pace.pending = true;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kFrame - sinceDrawn).count();
        SetTimer(native.hwnd, kFrameTimer, static_cast<UINT>(wait < 1 ? 1 : wait), nullptr);
    }
}

// A group box draws its frame and caption only; the form clips its children, so the
// box fills its inside with the form's colour itself.
LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, GroupBoxProc, 1);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

HWND CreateGroupBox(const ControlSpec& spec, HWND form, UINT id);

bool KeyHeld(int key) { return GetKeyState(key) < 0; }

// F4 and Alt+Down in an edit box click the button its layout names beside it, as they
// open a combo box's list (nothing while that button is disabled).
LRESULT CALLBACK DropDownKeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    const auto& edit = *reinterpret_cast<const TComponent*>(data);
    const bool f4 = message == WM_KEYDOWN && wParam == VK_F4 && !KeyHeld(VK_SHIFT) && !KeyHeld(VK_CONTROL);
    const bool altDown = message == WM_SYSKEYDOWN && wParam == VK_DOWN && !KeyHeld(VK_SHIFT) && !KeyHeld(VK_CONTROL);
    if (f4 || altDown) {
        auto* button = dynamic_cast<TButtonControl*>(edit.Form().FindComponent(edit.Spec().dropDownButton));
        if (button && button->Enabled())
            button->Click();
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, DropDownKeysProc, 1);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

HWND CreateEdit(const TComponent& component, const ControlSpec& spec, HWND form, UINT id);

HWND Create(const wchar_t* windowClass, DWORD style, DWORD exStyle, const ControlSpec& spec, HWND form, UINT id)
{
    return CreateWindowExW(exStyle, windowClass, Wide(spec.caption).c_str(), kChild | style, 0, 0, 0, 0, form,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

HWND CreateLabel(const ControlSpec& spec, HWND form, UINT id)
{
    const HWND label = Create(L"STATIC", SS_LEFT | (spec.focusControl ? 0 : SS_NOPREFIX), 0, spec, form, id);
    if (!label)
        return label;
    auto* pace = new PacedText;
    SetPropW(label, kPaceProperty, pace);
    SetWindowSubclass(label, LabelProc, kLabelSubclass, reinterpret_cast<DWORD_PTR>(pace));
    return label;
}

HWND CreateGroupBox(const ControlSpec& spec, HWND form, UINT id)
{
    const HWND box = Create(L"BUTTON", BS_GROUPBOX, 0, spec, form, id);
    if (box)
        SetWindowSubclass(box, GroupBoxProc, 1, 0);
    return box;
}

HWND CreateEdit(const TComponent& component, const ControlSpec& spec, HWND form, UINT id)
{
    const HWND edit = Create(L"EDIT", kTabStop | ES_AUTOHSCROLL | ((spec.options & ReadOnly) ? ES_READONLY : 0),
                             WS_EX_CLIENTEDGE, spec, form, id);
    if (edit && spec.dropDownButton)
        SetWindowSubclass(edit, DropDownKeysProc, 1, reinterpret_cast<DWORD_PTR>(&component));
    return edit;
}

HWND CreateStatusBar(const TComponent& component, HWND form, UINT id)
{
    const DWORD grip = component.Form().Layout().border == BorderStyle::Sizeable ? SBARS_SIZEGRIP : 0;
    const HWND bar = Create(STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | grip, 0, component.Spec(), form, id);
    SendMessageW(bar, SB_SIMPLE, TRUE, 0);  // a single text field, no panels
    return bar;
}

HWND CreateControlWindow(TComponent& component, const ControlSpec& spec, HWND form, UINT id)
{
    switch (spec.kind) {
    case ControlKind::Label: return CreateLabel(spec, form, id);
    case ControlKind::Edit: return CreateEdit(component, spec, form, id);
    case ControlKind::Button:
        return Create(L"BUTTON", kTabStop | ((spec.options & DefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                      spec, form, id);
    case ControlKind::SpeedButton: return CreateSpeedButtonWindow(form, spec, id);
    case ControlKind::CheckBox: {
        const HWND box = Create(L"BUTTON", kTabStop | BS_AUTOCHECKBOX, 0, spec, form, id);
        SendMessageW(box, BM_SETCHECK, (spec.options & Checked) ? BST_CHECKED : BST_UNCHECKED, 0);
        return box;
    }
    case ControlKind::GroupBox: return CreateGroupBox(spec, form, id);
    case ControlKind::StatusBar: return CreateStatusBar(component, form, id);
    case ControlKind::Memo: return CreateMemoWindow(static_cast<TMemo&>(component), form, id);
    case ControlKind::DriveComboBox:
    case ControlKind::DirectoryListBox: return CreateListWindow(component, form, id);
    case ControlKind::Panel:  // a panel without a bevel draws nothing: it needs no window
    case ControlKind::Timer: break;
    }
    return nullptr;
}

void AddHint(NativeForm& form, HWND control, const char* hint)
{
    if (!form.tooltip)
        form.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form.hwnd, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    std::wstring text = Wide(hint);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form.hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    SendMessageW(form.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

NativePtr<NativeComponent> CreateTimer(TComponent& timer, const ControlSpec& spec, NativeForm& form)
{
    NativePtr<NativeComponent> native(new NativeComponent);
    native->component = &timer;
    native->id = form.nextId++;
    native->interval = spec.interval;
    native->enabled = spec.options & Enabled;
    form.timers[native->id] = &timer;
    if (native->enabled)
        SetTimer(form.hwnd, native->id, static_cast<UINT>(native->interval), nullptr);
    return native;
}

}  // namespace

NativeComponent::~NativeComponent()
{
    NativeForm& form = component->Form().Native();
    if (component->Kind() == ControlKind::Timer) {
        KillTimer(form.hwnd, id);
        form.timers.erase(id);
    }
    if (hwnd) {
        form.controls.erase(hwnd);
        DestroyWindow(hwnd);
    }
}

void NativeDelete::operator()(NativeComponent* native) const noexcept { delete native; }

NativePtr<NativeComponent> CreateNativeComponent(TComponent& component, const ControlSpec& spec)
{
    NativeForm& form = component.Form().Native();
    if (spec.kind == ControlKind::Timer)
        return CreateTimer(component, spec, form);
    NativePtr<NativeComponent> native(new NativeComponent);
    native->component = &component;
    native->id = form.nextId++;
    native->bounds = component.Form().Scaled(spec.bounds);
    native->hwnd = CreateControlWindow(component, spec, form.hwnd, native->id);
    if (spec.kind != ControlKind::Panel && !native->hwnd)
        throw Error("Cannot create the control " + std::string(spec.name));
    if (!native->hwnd)
        return native;
    form.controls[native->hwnd] = &component;
    SendMessageW(native->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont(component.Form(), spec.options & BoldFont)),
                 FALSE);
    if (spec.kind == ControlKind::Label && (spec.options & AutoSize)) {
        const Size size = LabelSize(native->hwnd, Wide(spec.caption));
        native->bounds.width = size.width;
        native->bounds.height = size.height;
    }
    const POINT origin = ParentOrigin(static_cast<const TControl&>(component));
    SetWindowPos(native->hwnd, nullptr, origin.x + native->bounds.left, origin.y + native->bounds.top,
                 native->bounds.width, WindowHeight(static_cast<const TControl&>(component), native->bounds.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (spec.kind == ControlKind::DriveComboBox)
        FitComboHeight(native->hwnd, native->bounds.height);
    if (*spec.hint)
        AddHint(form, native->hwnd, spec.hint);
    MakeAccessible(component, native->hwnd);
    return native;
}

void RescaleControl(TComponent& component)
{
    NativeComponent& native = component.Native();
    const auto* control = ControlOf(component);
    if (!control)
        return;
    const ControlSpec& spec = component.Spec();
    native.bounds = component.Form().Scaled(spec.bounds);
    if (native.hwnd) {
        SendMessageW(native.hwnd, WM_SETFONT,
                     reinterpret_cast<WPARAM>(FormFont(component.Form(), spec.options & BoldFont)), TRUE);
        if (spec.kind == ControlKind::Label && (spec.options & AutoSize)) {
            const Size size = LabelSize(native.hwnd, WindowText(native.hwnd));
            native.bounds.width = size.width;
            native.bounds.height = size.height;
        }
        if (spec.kind == ControlKind::DirectoryListBox)
            RescaleDirectoryTree(static_cast<TDirectoryListBox&>(component), native.hwnd);
    }
    MoveControlWindow(*control);
}

HWND WindowOf(const TControl& control) { return control.Native().hwnd; }

TControl* ControlOfWindow(HWND hwnd)
{
    const TForm* form = hwnd ? FormOfWindow(GetAncestor(hwnd, GA_ROOT)) : nullptr;
    if (!form)
        return nullptr;
    const auto found = form->Native().controls.find(hwnd);
    return found == form->Native().controls.end() ? nullptr : dynamic_cast<TControl*>(found->second);
}

Rect FormRect(const TControl& control)
{
    const NativeComponent& native = control.Native();
    if (!native.hwnd) {
        const POINT origin = ParentOrigin(control);
        return {origin.x + native.bounds.left, origin.y + native.bounds.top, native.bounds.width, native.bounds.height};
    }
    RECT r;
    GetWindowRect(native.hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(native.hwnd), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void PlaceWindows(const TControl& control)
{
    MoveControlWindow(control);
    for (const auto& component : control.Form().Components())
        if (const TControl* inner = ControlOf(*component); inner && IsInside(*inner, control))
            MoveControlWindow(*inner);
}

Rect TControl::Bounds() const
{
    Rect r = FormRect(*this);
    const POINT origin = ParentOrigin(*this);
    r.left -= origin.x;
    r.top -= origin.y;
    return r;
}

void TControl::SetBounds(const Rect& bounds)
{
    Native().bounds = bounds;
    PlaceWindows(*this);
}

// Inside a group box's frame and below its caption.
Rect TControl::ClientRect() const
{
    const Rect r = Bounds();
    if (Kind() != ControlKind::GroupBox)
        return {0, 0, r.width, r.height};
    const int side = Form().Scaled(2);
    const int top = Form().Scaled(Form().Layout().fontHeight + 4);
    return {side, top, r.width - 2 * side, r.height - top - side};
}

bool TControl::Enabled() const
{
    return Native().hwnd ? IsWindowEnabled(Native().hwnd) != FALSE : Native().enabled;
}

void TControl::SetEnabled(bool enabled)
{
    Native().enabled = enabled;
    if (Native().hwnd)
        EnableWindow(Native().hwnd, enabled);
}

bool TControl::Visible() const
{
    return Native().hwnd ? IsWindowVisible(Native().hwnd) != FALSE : Form().Visible();
}

bool TControl::Focused() const { return Native().hwnd && GetFocus() == Native().hwnd; }

// In a form that is not the active window, the control gets the focus when the form
// is activated next, rather than activating it now.
void TControl::SetFocus()
{
    const HWND hwnd = Native().hwnd;
    if (!hwnd)
        return;
    NativeForm& form = Form().Native();
    if (GetActiveWindow() != form.hwnd)
        form.lastFocus = hwnd;
    else
        ::SetFocus(hwnd);
}

std::string TLabel::Caption() const { return Narrow(WindowText(Native().hwnd)); }

void TLabel::SetCaption(const std::string& caption) { SetLabelText(*this, caption); }

void DrawPendingLabels()
{
    for (TForm* form : TForm::All())
        for (const std::unique_ptr<TComponent>& component : form->Components())
            if (component->Kind() == ControlKind::Label && component->HasNative())
                DrawPending(component->Native().hwnd, true);
}

std::string TEdit::Text() const
{
    const std::wstring shown = WindowText(Native().hwnd);
    return shown == Wide(bytes_) ? bytes_ : Narrow(shown);
}

void TEdit::SetText(const std::string& text)
{
    bytes_ = text;
    SetWindowTextW(Native().hwnd, Wide(text).c_str());
}

std::string TButtonControl::Caption() const { return Narrow(WindowText(Native().hwnd)); }

bool TCheckBox::Checked() const { return SendMessageW(Native().hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked)
{
    SendMessageW(Native().hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The simple text is set as part SB_SIMPLEID; some versions of the control hand it
// back as that part, others as part 0 while the bar is in simple mode.
std::string TStatusBar::SimpleText() const
{
    const HWND bar = Native().hwnd;
    for (const WPARAM part : {WPARAM{SB_SIMPLEID}, WPARAM{0}}) {
        const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0));
        if (length == 0)
            continue;
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        return Narrow(text);
    }
    return {};
}

void TStatusBar::SetSimpleText(const std::string& text)
{
    SendMessageW(Native().hwnd, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

int TTimer::Interval() const { return Native().interval; }

// Setting the timer again restarts its count.
void TTimer::SetInterval(int milliseconds)
{
    Native().interval = milliseconds;
    if (Native().enabled)
        SetTimer(WindowOf(Form()), Native().id, static_cast<UINT>(milliseconds), nullptr);
}

bool TTimer::Enabled() const { return Native().enabled; }

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == Native().enabled)
        return;
    Native().enabled = enabled;
    if (enabled)
        SetTimer(WindowOf(Form()), Native().id, static_cast<UINT>(Native().interval), nullptr);
    else
        KillTimer(WindowOf(Form()), Native().id);
}

}  // namespace ferrix
