// The directory list on Win32: a tree view, so that a screen reader is told a tree
// with levels. The root, the ancestors and the current directory are nested and
// expanded, the subdirectories below them collapsed with children to show; nothing
// folds or unfolds by the user's hand, the keys that would only move or search. The
// current directory is bold; a double click or Enter opens an entry, and Enter on the
// current directory's gives OK.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "ui/DirectoryListBox.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {

namespace {

constexpr int kIndent = 12;  // pixels per tree level
constexpr int kItemHeight = 16;
constexpr int kFolderSize = 16;
constexpr UINT_PTR kTreeSubclass = 1;
constexpr wchar_t kTreeProperty[] = L"FerrixDirectoryTree";

// The folder icons' places in the tree's image list.
struct FolderImages {
    HIMAGELIST list = nullptr;
    int closed = 0;
    int open = 1;
    bool shared = false;  // the shell's own list, which nobody may destroy
};

// What the tree's window keeps beside the face's list: its items, by row.
struct TreeState {
    TDirectoryListBox* list = nullptr;
    std::vector<HTREEITEM> items;
    FolderImages folders;
    HANDLE watch = nullptr;  // the handle the message loops wait on for it
    bool expanding = false;  // the program itself unfolds an entry
    DirectoryListWork work;
};

TreeState& StateOf(HWND tree) { return *static_cast<TreeState*>(GetPropW(tree, kTreeProperty)); }

int RowOf(HWND tree, HTREEITEM item)
{
    const std::vector<HTREEITEM>& items = StateOf(tree).items;
    const auto at = std::find(items.begin(), items.end(), item);
    return item && at != items.end() ? static_cast<int>(at - items.begin()) : -1;
}

int SelectedRowOf(HWND tree) { return RowOf(tree, TreeView_GetSelection(tree)); }

void OpenAt(HWND tree, int row)
{
    if (row >= 0)
        StateOf(tree).list->OpenEntry(row);
}

// Enter opens the selected entry; on the current directory's, which is open already,
// it is the dialog's: its default button gives OK.
bool EnterOpens(HWND tree) { return SelectedRowOf(tree) != StateOf(tree).list->CurrentDirectoryRow(); }

// Left moves to the parent, for an open entry cannot fold; the number pad's + - *
// fold and unfold nothing (their characters still search).
bool KeyDown(HWND tree, WPARAM key)
{
    switch (key) {
    case VK_RETURN:
        if (!EnterOpens(tree))
            return false;
        OpenAt(tree, SelectedRowOf(tree));
        return true;
    case VK_LEFT:
        if (const HTREEITEM parent = TreeView_GetParent(tree, TreeView_GetSelection(tree)))
            TreeView_SelectItem(tree, parent);
        return true;
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_MULTIPLY: return true;
    default: return false;
    }
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* state = reinterpret_cast<TreeState*>(data);
    switch (message) {
    case WM_GETDLGCODE: {  // Enter opens an entry instead of clicking the default button
        LRESULT code = DefSubclassProc(hwnd, message, wParam, lParam);
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && EnterOpens(hwnd))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (KeyDown(hwnd, wParam))
            return 0;
        break;
    case WM_CHAR:
        if (wParam == L'\r')
            return 0;
        break;
    case WM_LBUTTONDBLCLK: {
        TVHITTESTINFO hit{};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const HTREEITEM item = TreeView_HitTest(hwnd, &hit);
        if (item && (hit.flags & TVHT_ONITEM))
            OpenAt(hwnd, RowOf(hwnd, item));
        return 0;  // a double click unfolds nothing
    }
    case WM_NCDESTROY:
        if (state->watch)
            RemoveWaitHandle(state->watch);
        RemoveWindowSubclass(hwnd, TreeProc, kTreeSubclass);
        RemovePropW(hwnd, kTreeProperty);
        if (!state->folders.shared)
            ImageList_Destroy(state->folders.list);
        delete state;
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

// The two folders drawn by the program as the tree's images, on a masked-out
// background, `size` pixels square (for a system without the shell's image list):
// drawn at the layout's size and stretched pixel by pixel, the mask colour intact.
HIMAGELIST MakeFolders(int size)
{
    const HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 2, 0);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HDC scaled = CreateCompatibleDC(screen);
    for (const bool open : {false, true}) {
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, kFolderSize, kFolderSize);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT all{0, 0, kFolderSize, kFolderSize};
        const HBRUSH background = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, background);
        DeleteObject(background);
        DrawFolder(dc, 0, (kFolderSize - 12) / 2, open);
        const HBITMAP large = CreateCompatibleBitmap(screen, size, size);
        const HGDIOBJ oldLarge = SelectObject(scaled, large);
        SetStretchBltMode(scaled, COLORONCOLOR);
        StretchBlt(scaled, 0, 0, size, size, dc, 0, 0, kFolderSize, kFolderSize, SRCCOPY);
        SelectObject(scaled, oldLarge);
        SelectObject(dc, old);
        ImageList_AddMasked(images, large, RGB(255, 0, 255));
        DeleteObject(large);
        DeleteObject(bitmap);
    }
    DeleteDC(scaled);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return images;
}

// The shell's small folder icons, closed and open, as Explorer shows them: looked up
// once in the process (the shell's image list lives as long as the process, at the
// system's density). By the attribute alone, so that no folder is touched. Without
// it, the program's own folders, `size` pixels square.
FolderImages ShellFolders(DirectoryListWork& work, int size)
{
    static const FolderImages shell = [&] {
        FolderImages images;
        SHFILEINFOW info{};
        const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
        images.list = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags));
        images.closed = info.iIcon;
        SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags | SHGFI_OPENICON);
        images.open = info.iIcon;
        images.shared = true;
        work.iconLookups += 2;
        return images;
    }();
    if (shell.list)
        return shell;
    return FolderImages{MakeFolders(size), 0, 1, false};
}

// Inserts the entry after `after` below `parent`; an open one unfolded, unless the
// program unfolds it later (see ShowEntries).
HTREEITEM InsertEntry(HWND tree, HTREEITEM parent, HTREEITEM after, const TDirectoryListBox::Entry& entry,
                      bool current, bool expanded)
{
    TreeState& state = StateOf(tree);
    std::wstring text = Wide(entry.text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = text.data();
    insert.item.stateMask = TVIS_EXPANDED | TVIS_BOLD;
    insert.item.state = (expanded ? TVIS_EXPANDED : 0) | (current ? TVIS_BOLD : 0);
    insert.item.cChildren = 1;  // a subdirectory may have its own: collapsed, not a leaf
    insert.item.iImage = insert.item.iSelectedImage = entry.open ? state.folders.open : state.folders.closed;
    ++state.work.rowsMade;
    return TreeView_InsertItem(tree, &insert);
}

// The program unfolds `item`, which the user cannot.
void Unfold(HWND tree, HTREEITEM item)
{
    TreeState& state = StateOf(tree);
    state.expanding = true;
    TreeView_Expand(tree, item, TVE_EXPAND);
    state.expanding = false;
}

}  // namespace

HWND CreateDirectoryTree(TDirectoryListBox& list, HWND form, UINT id)
{
    const HWND hwnd = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | WS_GROUP | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP |
            TVS_NOTOOLTIPS,
        0, 0, 0, 0, form, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        return hwnd;
    auto* state = new TreeState{};
    state->list = &list;
    state->folders = ShellFolders(state->work, list.Form().Scaled(kFolderSize));
    SetPropW(hwnd, kTreeProperty, state);
    SetWindowSubclass(hwnd, TreeProc, kTreeSubclass, reinterpret_cast<DWORD_PTR>(state));
    RescaleDirectoryTree(list, hwnd);
    return hwnd;
}

// The rows, the indent and the folders at the form's density (the shell's folders
// are at the system's, and stay).
void RescaleDirectoryTree(TDirectoryListBox& list, HWND tree)
{
    TreeState& state = StateOf(tree);
    if (!state.folders.shared) {
        const HIMAGELIST old = state.folders.list;
        state.folders.list = MakeFolders(list.Form().Scaled(kFolderSize));
        if (old)
            ImageList_Destroy(old);
    }
    TreeView_SetImageList(tree, state.folders.list, TVSIL_NORMAL);
    int iconWidth = 0, iconHeight = 0;
    ImageList_GetIconSize(state.folders.list, &iconWidth, &iconHeight);
    TreeView_SetItemHeight(tree, std::max(list.Form().Scaled(kItemHeight), iconHeight));
    TreeView_SetIndent(tree, list.Form().Scaled(kIndent));
}

// Only the program folds and unfolds the tree's entries.
bool TreeNotify(TComponent& component, const NMHDR& header, LRESULT& result)
{
    if (!dynamic_cast<TDirectoryListBox*>(&component) || header.code != TVN_ITEMEXPANDINGW)
        return false;
    result = StateOf(header.hwndFrom).expanding ? FALSE : TRUE;
    return true;
}

DirectoryListWork WorkOf(const TDirectoryListBox& list) { return StateOf(list.Native().hwnd).work; }

bool EntryShownBold(const TDirectoryListBox& list, int row)
{
    const HWND tree = list.Native().hwnd;
    const std::vector<HTREEITEM>& items = StateOf(tree).items;
    if (row < 0 || row >= static_cast<int>(items.size()))
        return false;
    return TreeView_GetItemState(tree, items[static_cast<std::size_t>(row)], TVIS_BOLD) & TVIS_BOLD;
}

HTREEITEM EntryItem(const TDirectoryListBox& list, int row)
{
    const std::vector<HTREEITEM>& items = StateOf(list.Native().hwnd).items;
    return row >= 0 && row < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(row)] : nullptr;
}

// Each entry goes below the last one of the level above it. The current directory
// is unfolded once its subdirectories are in: a folded entry takes children at no
// cost to the rows shown.
void TDirectoryListBox::ShowEntries(int selectedRow)
{
    const HWND tree = Native().hwnd;
    TreeState& state = StateOf(tree);
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    state.items.clear();
    TreeView_DeleteAllItems(tree);
    state.items.reserve(static_cast<std::size_t>(EntryCount()));
    std::vector<HTREEITEM> parents;  // by level
    for (int row = 0; row < EntryCount(); ++row) {
        const Entry& entry = EntryAt(row);
        const auto level = static_cast<std::size_t>(entry.level);
        const HTREEITEM parent = level > 0 && level <= parents.size() ? parents[level - 1] : nullptr;
        const bool current = row == CurrentDirectoryRow();
        state.items.push_back(InsertEntry(tree, parent, TVI_LAST, entry, current, entry.open && !current));
        parents.resize(level);
        parents.push_back(state.items.back());
    }
    if (const HTREEITEM current = EntryItem(*this, CurrentDirectoryRow()))
        Unfold(tree, current);
    if (const HTREEITEM selected = EntryItem(*this, selectedRow)) {
        TreeView_SelectItem(tree, selected);
        TreeView_EnsureVisible(tree, selected);
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
}

// A subdirectory goes below the current directory, after the entry of the row before.
void TDirectoryListBox::ShowInserted(int row)
{
    const HWND tree = Native().hwnd;
    TreeState& state = StateOf(tree);
    const HTREEITEM parent = EntryItem(*this, CurrentDirectoryRow());
    const HTREEITEM after = row - 1 == CurrentDirectoryRow() ? TVI_FIRST : EntryItem(*this, row - 1);
    const HTREEITEM item = InsertEntry(tree, parent, after, EntryAt(row), false, false);
    state.items.insert(state.items.begin() + row, item);
}

void TDirectoryListBox::ShowRemoved(int row)
{
    const HWND tree = Native().hwnd;
    TreeState& state = StateOf(tree);
    const HTREEITEM item = EntryItem(*this, row);
    state.items.erase(state.items.begin() + row);
    TreeView_DeleteItem(tree, item);
}

// The message loops wait on the watch's event and call the list when it is signalled.
void TDirectoryListBox::Listen(std::intptr_t handle)
{
    TreeState& state = StateOf(Native().hwnd);
    if (state.watch)
        RemoveWaitHandle(state.watch);
    state.watch = handle == -1 ? nullptr : reinterpret_cast<HANDLE>(handle);
    if (state.watch)
        AddWaitHandle(state.watch, [this, &state] {
            ++state.work.wakeUps;
            CheckForChanges();
        });
}

int TDirectoryListBox::SelectedRow() const { return SelectedRowOf(Native().hwnd); }

}  // namespace ferrix
