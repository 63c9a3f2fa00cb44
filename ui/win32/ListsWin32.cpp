// The drive selector, the directory tree list and the memo on Win32: a drop-down
// list of drives, an owner-drawn list box whose entries are indented by level, and
// a multi-line edit box.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr int kIndent = 12;  // pixels per tree level
constexpr int kItemHeight = 16;
constexpr UINT_PTR kListSubclass = 1;
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchInterval = 500;  // milliseconds between two looks at the current directory

// Enter in the list opens the selected entry there, instead of clicking the default
// button. While the list is on screen, it looks at its directory now and then.
LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* list = reinterpret_cast<TDirectoryListBox*>(data);
    switch (message) {
    case WM_TIMER:
        if (wParam != kWatchTimer)
            break;
        if (IsWindowVisible(hwnd))
            list->CheckForChanges();
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(hwnd, message, wParam, lParam);
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            const auto row = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
            if (row >= 0)
                list->OpenEntry(row);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == L'\r')
            return 0;
        break;
    case WM_NCDESTROY:
        KillTimer(hwnd, kWatchTimer);
        RemoveWindowSubclass(hwnd, ListProc, kListSubclass);
        break;
    default: break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// A small folder: open for the root, the ancestors and the current directory.
void DrawFolder(HDC dc, int x, int y, bool open)
{
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 96, 0));
    const HBRUSH brush = CreateSolidBrush(open ? RGB(255, 232, 140) : RGB(240, 200, 80));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, x, y + 1, x + 6, y + 3);  // the tab
    Rectangle(dc, x, y + 2, x + 14, y + 12);
    if (open) {
        const POINT front[] = {{x + 2, y + 5}, {x + 15, y + 5}, {x + 13, y + 11}, {x, y + 11}};
        Polygon(dc, front, 4);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

HWND CreateDriveCombo(HWND form, UINT id)
{
    return CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_GROUP |
                                                     WS_VSCROLL | CBS_DROPDOWNLIST,
                           0, 0, 0, 0, form, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

HWND CreateDirectoryList(TDirectoryListBox& list, HWND form, UINT id)
{
    const HWND hwnd = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTBOXW, L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NOTIFY |
            LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
        0, 0, 0, 0, form, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (hwnd) {
        SendMessageW(hwnd, LB_SETITEMHEIGHT, 0, kItemHeight);
        SetWindowSubclass(hwnd, ListProc, kListSubclass, reinterpret_cast<DWORD_PTR>(&list));
        SetTimer(hwnd, kWatchTimer, kWatchInterval, nullptr);
    }
    return hwnd;
}

}  // namespace

HWND CreateListWindow(TComponent& component, HWND form, UINT id)
{
    if (component.Kind() == ControlKind::DriveComboBox)
        return CreateDriveCombo(form, id);
    return CreateDirectoryList(static_cast<TDirectoryListBox&>(component), form, id);
}

bool ListCommand(TComponent& component, WORD code)
{
    const HWND hwnd = component.Native().hwnd;
    if (auto* combo = dynamic_cast<TDriveComboBox*>(&component)) {
        if (code == CBN_SELCHANGE)
            combo->EntryChosen(static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0)));
        return true;
    }
    if (auto* list = dynamic_cast<TDirectoryListBox*>(&component)) {
        if (code == LBN_DBLCLK) {
            const auto row = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
            if (row >= 0)
                list->OpenEntry(row);
        }
        return true;
    }
    return false;
}

// The current directory's entry is drawn in bold.
bool EntryDrawnBold(const TDirectoryListBox& list, int row) { return row == list.CurrentDirectoryRow(); }

bool DrawListEntry(TComponent& component, const DRAWITEMSTRUCT& item)
{
    const auto* list = dynamic_cast<const TDirectoryListBox*>(&component);
    if (!list)
        return false;
    RECT r = item.rcItem;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID < static_cast<UINT>(list->EntryCount())) {
        const TDirectoryListBox::Entry& entry = list->EntryAt(static_cast<int>(item.itemID));
        const int x = r.left + 2 + entry.level * kIndent;
        DrawFolder(item.hDC, x, r.top + (r.bottom - r.top - 12) / 2, entry.open);
        const bool bold = EntryDrawnBold(*list, static_cast<int>(item.itemID));
        const HGDIOBJ old = SelectObject(item.hDC, FormFont(component.Form(), bold));
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{x + 18, r.top, r.right, r.bottom};
        DrawTextW(item.hDC, Wide(entry.text).c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(item.hDC, old);
    }
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(item.hDC, &r);
    return true;
}

void TDriveComboBox::ShowEntries()
{
    const HWND hwnd = Native().hwnd;
    SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
    for (const ferrix::Drive& drive : drives_)
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(EntryText(drive)).c_str()));
    ShowSelection();
}

// Setting the selection sends no notification: the program's own choice is no pick of the user's.
void TDriveComboBox::ShowSelection() { SendMessageW(Native().hwnd, CB_SETCURSEL, static_cast<WPARAM>(selected_), 0); }

void TDirectoryListBox::ShowEntries(int selectedRow)
{
    const HWND hwnd = Native().hwnd;
    SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
    for (const Entry& entry : entries_)
        SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry.text).c_str()));
    SendMessageW(hwnd, LB_SETCURSEL, static_cast<WPARAM>(selectedRow), 0);
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
}

int TDirectoryListBox::SelectedRow() const
{
    return static_cast<int>(SendMessageW(Native().hwnd, LB_GETCURSEL, 0, 0));
}

}  // namespace ferrix
