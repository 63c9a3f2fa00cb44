// The drive selector on Win32: a drop-down list of drives. The directory list is in
// DirectoryTreeWin32.cpp, the memo in MemoWin32.cpp.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

HWND CreateDriveCombo(HWND form, UINT id)
{
    return CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_GROUP |
                                                     WS_VSCROLL | CBS_DROPDOWNLIST,
                           0, 0, 0, 0, form, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

HWND CreateListWindow(TComponent& component, HWND form, UINT id)
{
    if (component.Kind() == ControlKind::DriveComboBox)
        return CreateDriveCombo(form, id);
    return CreateDirectoryTree(static_cast<TDirectoryListBox&>(component), form, id);
}

bool ListCommand(TComponent& component, WORD code)
{
    const HWND hwnd = component.Native().hwnd;
    if (auto* combo = dynamic_cast<TDriveComboBox*>(&component)) {
        if (code == CBN_SELCHANGE)
            combo->EntryChosen(static_cast<int>(SendMessageW(hwnd, CB_GETCURSEL, 0, 0)));
        return true;
    }
    return false;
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

}  // namespace ferrix
