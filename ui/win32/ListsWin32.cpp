// The drive selector on Win32: a drop-down list of drives, each with its type's icon.
// The directory list is in DirectoryTreeWin32.cpp, the memo in MemoWin32.cpp.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <shellapi.h>

#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

HWND CreateDriveCombo(HWND form, UINT id)
{
    return CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_GROUP |
                                                     WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                                     CBS_HASSTRINGS,
                           0, 0, 0, 0, form, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

// The shell's small icon for a drive of `root`'s type, as an index in the system image list;
// -1 when it has none. Touches no drive: the type comes from the mount manager, the icon
// from the shell's stock, so a stalled network drive or an empty reader cannot hold us up.
int DriveIconIndex(const std::wstring& root)
{
    SHSTOCKICONID stock = SIID_DRIVEFIXED;
    switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_REMOVABLE: stock = SIID_DRIVEREMOVE; break;
    case DRIVE_REMOTE: stock = SIID_DRIVENET; break;
    case DRIVE_CDROM: stock = SIID_DRIVECD; break;
    case DRIVE_RAMDISK: stock = SIID_DRIVERAM; break;
    default: break;
    }
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (SUCCEEDED(SHGetStockIconInfo(stock, SHGSI_SYSICONINDEX | SHGSI_SMALLICON, &info)) && info.iSysImageIndex >= 0)
        return info.iSysImageIndex;
    SHFILEINFOW file{};  // a shell without stock icons: its icon for such a path, by attributes alone
    if (SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &file, sizeof file,
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        return file.iIcon;
    return -1;
}

}  // namespace

// The shell's list is shared by the process and owned by the shell: never destroyed here.
HIMAGELIST DriveImageList()
{
    SHFILEINFOW file{};
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &file, sizeof file,
                                                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON |
                                                           SHGFI_USEFILEATTRIBUTES));
}

// Draws one entry of the drive selector: the drive's icon, then its text, as the face gives it.
bool DrawListItem(TComponent& component, const DRAWITEMSTRUCT& item)
{
    if (component.Kind() != ControlKind::DriveComboBox)
        return false;
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1))  // an empty list: only the background
        return true;
    RECT text = item.rcItem;
    const int iconSize = GetSystemMetrics(SM_CXSMICON);
    const int image = static_cast<int>(SendMessageW(item.hwndItem, CB_GETITEMDATA, item.itemID, 0));
    if (const HIMAGELIST images = DriveImageList(); images && image >= 0)
        ImageList_Draw(images, image, item.hDC, text.left + 2, text.top + (text.bottom - text.top - iconSize) / 2,
                       ILD_TRANSPARENT);
    text.left += iconSize + 6;
    const auto length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
    std::wstring caption(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
    SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(caption.data()));
    SetBkMode(item.hDC, TRANSPARENT);
    const int color = (item.itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                      : selected                        ? COLOR_HIGHLIGHTTEXT
                                                        : COLOR_WINDOWTEXT;
    SetTextColor(item.hDC, GetSysColor(color));
    DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(item.hDC, &item.rcItem);
    return true;
}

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
    for (const ferrix::Drive& drive : drives_) {
        const std::wstring text = Wide(EntryText(drive));
        const LRESULT at = SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(hwnd, CB_SETITEMDATA, static_cast<WPARAM>(at), DriveIconIndex(Wide(drive.root)));
    }
    ShowSelection();
}

// Setting the selection sends no notification: the program's own choice is no pick of the user's.
void TDriveComboBox::ShowSelection() { SendMessageW(Native().hwnd, CB_SETCURSEL, static_cast<WPARAM>(selected_), 0); }

}  // namespace ferrix
