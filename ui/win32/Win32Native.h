// The Win32 back end's native objects, and the way from a face object to its window
// (for the back end itself and for the test driver). Every form is a top-level window
// of the class "FerrixForm"; every control is a child of its form's window, also the
// controls inside a group box or a panel, which sit at their offset in the form.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "ui/Form.h"
#include "ui/Geometry.h"
#include "ui/Native.h"

namespace ferrix {

class TComponent;
class TControl;
class TDirectoryListBox;
class TMemo;
struct MemoView;

// Messages of the back end's own windows.
inline constexpr UINT kPostedCallMessage = WM_APP + 1;  // a form's posted calls are due
inline constexpr UINT kFirstControlId = 100;           // IDOK and IDCANCEL name no control

struct NativeApplication {
    HWND window = nullptr;  // message-only: wakes the message loop
    bool quit = false;
    bool com = false;  // COM initialised for the thread by the application object
    ~NativeApplication();
};

struct NativeComponent {
    TComponent* component = nullptr;
    HWND hwnd = nullptr;  // nullptr for a panel (it draws nothing) and a timer
    UINT id = 0;          // the control's or the timer's identifier in its form
    Rect bounds;          // a window-less control's place in its parent
    bool enabled = true;  // a window-less control's state; a timer's
    int interval = 0;     // a timer's
    MemoView* memo = nullptr;     // a memo's view, owned by its window

    NativeComponent() = default;
    NativeComponent(const NativeComponent&) = delete;
    NativeComponent& operator=(const NativeComponent&) = delete;
    ~NativeComponent();
};

struct NativeForm {
    TForm* form = nullptr;
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    HFONT boldFont = nullptr;
    HWND tooltip = nullptr;
    int dpi = kLayoutDpi;  // the pixels per inch its layout and fonts are scaled to
    std::map<HWND, TComponent*> controls;
    std::map<UINT, TComponent*> timers;
    UINT nextId = kFirstControlId;
    UINT defaultId = 0;        // the default button's identifier, or 0
    TComponent* cancel = nullptr;
    HWND firstFocus = nullptr;  // where the focus goes when the window is first activated
    HWND lastFocus = nullptr;   // where it was when the window was last deactivated
    bool ready = false;  // the face's form is built: messages reach it
    bool centred = false;
    bool modal = false;
    bool endModal = false;
    Cursor cursor = Cursor::Default;
    std::deque<std::function<void()>> posted;

    NativeForm() = default;
    NativeForm(const NativeForm&) = delete;
    NativeForm& operator=(const NativeForm&) = delete;
    ~NativeForm();
};

// Program text (UTF-8) as Win32 shows it, and back.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
std::wstring WindowText(HWND hwnd);

// The window behind a control (nullptr for a panel) or a form.
HWND WindowOf(const TControl& control);
HWND WindowOf(const TForm& form);
// The form whose window `hwnd` is; the control whose window it is; nullptr for others.
TForm* FormOfWindow(HWND hwnd);
TControl* ControlOfWindow(HWND hwnd);
// The forms shown modally now, the innermost last.
const std::vector<TForm*>& ModalForms();

// Called at the start of every TApplication::ProcessMessages, when set: the test
// driver looks there at each point where a long task lets messages through, also
// where no message is waiting (a paced label's text waits without one).
std::function<void()>& MessagePointObserver();

// Handles the message loops wait on beside the thread's messages: `ready` runs on
// this thread whenever `handle` is signalled. The owner removes a handle before it
// closes it.
void AddWaitHandle(HANDLE handle, std::function<void()> ready);
void RemoveWaitHandle(HANDLE handle);
// Waits up to `timeoutMs` for a message, serving the wait handles that are signalled
// meanwhile; false when the time ran out with no message queued.
bool WaitForMessage(DWORD timeoutMs);
// GetMessageW, serving the wait handles while no message is queued.
BOOL GetMessageServing(MSG& msg);

// What the message loops do with each message before it is dispatched: the keyboard
// interface of the form it is meant for (Tab, access keys, Enter and Escape).
// Returns true when the message has been handled.
bool PreTranslate(MSG& msg);

// The control's place in the form's client area (a group box's children are offset).
Rect FormRect(const TControl& control);
// Moves the control's window, and the windows of every control inside it, to where
// their places in their parents put them.
void PlaceWindows(const TControl& control);

// Creates the window of a control of `kind` (see ControlsWin32.cpp, ListsWin32.cpp
// and DirectoryTreeWin32.cpp).
HWND CreateSpeedButtonWindow(HWND form, const ControlSpec& spec, UINT id);
HWND CreateListWindow(TComponent& component, HWND form, UINT id);
HWND CreateDirectoryTree(TDirectoryListBox& list, HWND form, UINT id);
void RegisterSpeedButtonClass();
// A window class of the program's module for the back end's own windows: `name`,
// handled by `proc`, with the system cursor `cursor` (nullptr: none), the class
// `style`, the `background` brush (nullptr: none) and, when `programIcon`, the
// program file's icon. False when the system refuses it, also when it is already
// registered, which is harmless: the class is the same.
struct WindowClassSpec {
    const wchar_t* name = nullptr;
    WNDPROC proc = nullptr;
    LPCWSTR cursor = nullptr;
    UINT style = 0;
    HBRUSH background = nullptr;
    bool programIcon = false;
};
bool RegisterWindowClass(const WindowClassSpec& spec);
// A form's WM_NOTIFY for the directory tree; true when handled, with its `result`.
bool TreeNotify(TComponent& component, const NMHDR& header, LRESULT& result);
// The tree's item of the entry at `row` (nullptr for none); whether it is shown bold.
HTREEITEM EntryItem(const TDirectoryListBox& list, int row);
bool EntryShownBold(const TDirectoryListBox& list, int row);
// What the tree has done since it was made: items inserted (each entry shown once, a
// change one item), icons looked up in the shell (once in the process), and wake-ups.
struct DirectoryListWork {
    int rowsMade = 0;
    int iconLookups = 0;
    int wakeUps = 0;  // times the list was called to look at its watch
};
DirectoryListWork WorkOf(const TDirectoryListBox& list);
// A form's WM_COMMAND for a drive selector; true when handled.
bool ListCommand(TComponent& component, WORD code);
// A form's WM_DRAWITEM for an owner-drawn list (the drive selector); true when handled.
bool DrawListItem(TComponent& component, const DRAWITEMSTRUCT& item);
// The image list the drive selector's icons come from (the shell's small system icons).
HIMAGELIST DriveImageList();
// The memo's window (see MemoWin32.cpp), which draws the memo's lines from its store.
HWND CreateMemoWindow(TMemo& memo, HWND form, UINT id);
// The memo's window is about to show: it takes in the lines added while it was hidden;
// one that shows its last line goes to its end, its cursor there.
void FlushMemo(TComponent& memo);
// Where the memo shows things, for the test driver: the left edge of the character at
// `column` of `line` and the top of its row in the client area (false when out of
// view); the first line in view and the last one wholly in view; the lines laid out now.
bool MemoCharacterPoint(const TMemo& memo, std::size_t line, int column, POINT& point);
std::size_t MemoTopLine(const TMemo& memo);
std::size_t MemoBottomLine(const TMemo& memo);
std::size_t MemoLaidOutLines(const TMemo& memo);

// Gives `component`'s window the accessible name, description, role and live value
// its layout says (see AccessibleWin32.cpp); a live text tells screen readers that
// it changed with AnnounceLiveText.
void MakeAccessible(const TComponent& component, HWND hwnd);
void AnnounceLiveText(const TComponent& component, HWND hwnd);
// Draws every label's text that still waits for its display frame, now.
void DrawPendingLabels();

// The font of the form's controls, or its bold variant.
HFONT FormFont(const TForm& form, bool bold);

// The pixels per inch of the display `hwnd` is on: the window's own where the system
// tells it (Windows 10 1607 on), else the screen's.
int WindowDpi(HWND hwnd);
// Gives the control the form's font at the form's new density and puts it back at its
// layout place scaled to it (the tree: its rows and images too).
void RescaleControl(TComponent& component);
void RescaleDirectoryTree(TDirectoryListBox& list, HWND tree);

}  // namespace ferrix
