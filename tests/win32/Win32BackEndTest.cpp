// What the Win32 back end does in its own way, read back from the real windows.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <uxtheme.h>

#include <gtest/gtest.h>
#include <chrono>
#include <map>
#include <utility>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "app/TFormMain.h"
#include "chooser/TFormDirChoose.h"
#include "ui/Application.h"
#include "ui/Shell.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {
namespace {

using test::FormsFixture;
using test::Join;
using test::TempDir;

// Every child window of `form`, with its place in the form's client area.
std::map<HWND, Rect> ChildWindows(const TForm& form)
{
    std::map<HWND, Rect> children;
    const HWND parent = WindowOf(form);
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
        children[child] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    return children;
}

// The place of the layout's control `name` in the form's client area: its parents' offsets added.
Rect LayoutRect(const FormLayout& layout, const char* name)
{
    for (const ControlSpec& spec : layout.controls) {
        if (std::string_view(spec.name) != name)
            continue;
        Rect r = spec.bounds;
        if (spec.parent) {
            const Rect parent = LayoutRect(layout, spec.parent);
            r.left += parent.left;
            r.top += parent.top;
        }
        return r;
    }
    return {};
}

TEST(Win32BackEnd, MainWindowControlsSitWhereTheLayoutSays)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    const FormLayout& layout = TFormMain::Design();
    RECT client;
    GetClientRect(WindowOf(main), &client);
    EXPECT_EQ(client.right, 459);
    EXPECT_EQ(client.bottom, 252);
    const LONG style = GetWindowLongW(WindowOf(main), GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

    std::map<HWND, Rect> windows = ChildWindows(main);
    for (const ControlSpec& spec : layout.controls) {
        if (spec.kind == ControlKind::Timer)
            continue;
        const HWND hwnd = WindowOf(*main.Find<TControl>(spec.name));
        ASSERT_TRUE(windows.count(hwnd)) << spec.name << " is a window of the form";
        Rect expected = LayoutRect(layout, spec.name);
        if (std::string_view(spec.name) == "Label3")
            expected.width = 0;  // sized to its empty text
        EXPECT_EQ(windows[hwnd], expected) << spec.name;
        EXPECT_GE(GetDlgCtrlID(hwnd), 100) << spec.name << ": Enter and Escape name no control";
        windows.erase(hwnd);
    }
    EXPECT_TRUE(windows.empty()) << "no window beyond the layout's";
}

TEST(Win32BackEnd, ChooserControlsSitWhereTheLayoutSays)
{
    TempDir tmp;
    TFormDirChoose chooser(nullptr, tmp.Path());
    RECT client;
    GetClientRect(WindowOf(chooser), &client);
    EXPECT_EQ(client.right, 420);
    EXPECT_EQ(client.bottom, 392);
    const std::map<HWND, Rect> windows = ChildWindows(chooser);
    const std::pair<TControl*, Rect> placements[] = {
        {chooser.GroupBox1, {0, 0, 420, 49}},     {chooser.cmdOk, {260, 358, 75, 25}},
        {chooser.cmdCancel, {339, 358, 75, 25}},  {chooser.GroupBox2, {0, 49, 420, 301}},
        {chooser.DirectoryListBox1, {2, 64, 416, 284}},
    };
    for (const auto& [control, rect] : placements)
        EXPECT_EQ(windows.at(WindowOf(*control)), rect) << control->Name();
    const Rect combo = windows.at(WindowOf(*chooser.DriveComboBox1));
    EXPECT_EQ(combo.left, 8);
    EXPECT_EQ(combo.top, 20);
    EXPECT_EQ(combo.width, 233);
    EXPECT_EQ(windows.size(), 6u) << "the panels draw nothing and have no window";
    EXPECT_EQ(WindowOf(*chooser.Panel2), nullptr);
    EXPECT_EQ(chooser.cmdOk->Bounds(), (Rect{260, 8, 75, 25})) << "still relative to its panel";
}

// The drive selector shows each drive with its type's icon from the shell's image list,
// beside the text the face gives it.
TEST(Win32BackEnd, DriveSelectorShowsEachDrivesIcon)
{
    TempDir tmp;
    TFormDirChoose chooser(nullptr, tmp.Path());
    const HWND combo = WindowOf(*chooser.DriveComboBox1);
    EXPECT_TRUE(GetWindowLongPtrW(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED) << "it draws the icons itself";
    const HIMAGELIST images = DriveImageList();
    ASSERT_NE(images, nullptr);
    const std::vector<ferrix::Drive>& drives = chooser.DriveComboBox1->Drives();
    ASSERT_FALSE(drives.empty());
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(drives.size()));
    for (size_t i = 0; i < drives.size(); ++i) {
        const std::wstring expected = Wide(TDriveComboBox::EntryText(drives[i]));
        std::wstring text(static_cast<size_t>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)), L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        EXPECT_EQ(text, expected);
        const auto image = static_cast<int>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
        EXPECT_GT(image, 0) << drives[i].root << ": a drive's icon, not the list's first (a document's)";
        EXPECT_LT(image, ImageList_GetImageCount(images)) << drives[i].root;
    }
}

// Enter and Escape reach no control of the main window: it has no default or cancel
// button, and its controls' identifiers start at 100. Enter on a focused push button
// clicks it, as everywhere on Windows.
TEST(Win32BackEnd, EnterAndEscapeInTheMainWindow)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    ASSERT_TRUE(test::WaitActive(main));
    int clicks = 0;
    main.Button1->OnClick = [&](TObject*) { ++clicks; };
    main.Edit1->SetFocus();
    test::PressKey(test::Key::Return);
    test::PressKey(test::Key::Escape);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(main.Visible());
    main.Button1->SetFocus();
    test::PressKey(test::Key::Return);
    EXPECT_EQ(clicks, 1);
}

TEST(Win32BackEnd, AltAndTheAccessKeyClickTheHomepageButtonWhichNeverTakesTheFocus)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    ASSERT_TRUE(test::WaitActive(main));
    std::vector<std::string> opened;
    SetWebAddressOpener([&](const std::string& address) { opened.push_back(address); });
    main.CheckBox2->SetFocus();
    MSG alt{WindowOf(*main.CheckBox2), WM_SYSCHAR, 'h', 1 << 29, 0, {}};
    if (!PreTranslate(alt))
        DispatchMessageW(&alt);
    test::Click(*main.SpeedButton3);
    SetWebAddressOpener({});
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(test::FocusedControl(), main.CheckBox2) << "a speed button leaves the focus where it is";
}

// The flat button is framed only while the pointer rests on it; the framed ones always.
TEST(Win32BackEnd, FlatSpeedButtonIsFramedOnlyUnderThePointer)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    const auto corner = [](TControl& button) {
        const HWND hwnd = WindowOf(button);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        const HDC dc = GetDC(hwnd);
        const COLORREF pixel = GetPixel(dc, 0, 0);
        ReleaseDC(hwnd, dc);
        return pixel;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(corner(*main.SpeedButton3), face) << "no frame";
    SendMessageW(WindowOf(*main.SpeedButton3), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_NE(corner(*main.SpeedButton3), face) << "framed under the pointer";
    SendMessageW(WindowOf(*main.SpeedButton3), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(corner(*main.SpeedButton3), face) << "no frame once the pointer has left";
    EXPECT_NE(corner(*main.SpeedButton1), face) << "the Choose buttons are always framed";
}

// Enter clicks the focused push button, else the default one; Escape is Cancel.
TEST(Win32BackEnd, ChooserKeysFollowTheFocusedButton)
{
    TempDir tmp;
    const std::pair<test::ChooserStep, ModalResult> cases[] = {
        {[](TFormDirChoose& chooser) {
             chooser.DriveComboBox1->SetFocus();
             test::PressKey(test::Key::Return);
         },
         ModalResult::Ok},
        {[](TFormDirChoose& chooser) {
             chooser.cmdCancel->SetFocus();
             test::PressKey(test::Key::Return);
         },
         ModalResult::Cancel},
        {[](TFormDirChoose& chooser) {
             chooser.cmdOk->SetFocus();
             test::PressKey(test::Key::Escape);
         },
         ModalResult::Cancel},
    };
    for (const auto& [step, result] : cases) {
        const test::Showing showing = test::ShowChooser(tmp.Path(), {step});
        EXPECT_EQ(showing.result, result);
    }
}

// Names outside the ANSI code page copy too, through the window's own handlers; the
// log file holds them in UTF-8.
TEST(Win32BackEnd, NamesOutsideTheAnsiCodePageCopyByteForByte)
{
    TempDir tmp;
    FormsFixture forms;
    const std::string name = test::UnusualName();
    const std::string source = tmp / ("source-" + name);
    const std::string target = tmp / "target";
    test::WriteFile(Join(source, name + "/" + name + ".txt"), "\xce\xb1\xce\xb2\xce\xb3");
    test::WriteFile(Join(source, "plain.txt"), "plain");
    test::MakeDirs(target);
    test::WriteFile(Join(target, "plain.txt"), "old", 0444);
    forms.SetFields(source, target);
    forms.ClickCopy();
    EXPECT_EQ(test::ReadFile(Join(target, name + "/" + name + ".txt")), "\xce\xb1\xce\xb2\xce\xb3");
    const std::string failed = "File " + Join(source, "plain.txt") + " could not be copied!";
    EXPECT_EQ(forms.LogTexts(), (test::Lines{failed, "1 of 2 files copied."}));
    const std::string log = test::ReadFile(forms.LogFile());
    EXPECT_NE(log.find(failed + "\r\n"), std::string::npos) << "the log file is UTF-8";
}

// The string `name` of the version record of the module file `file`.
std::wstring VersionString(const std::wstring& file, const wchar_t* name)
{
    DWORD ignored = 0;
    std::vector<char> record(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    if (record.empty() || !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(record.size()), record.data()))
        return {};
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    return VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && value
               ? std::wstring(value)
               : std::wstring();
}

// The main and the log window carry the program's own icon, set on the window itself
// (what the task switcher and the taskbar ask for), at both system sizes.
TEST(Win32BackEnd, TheMainAndLogWindowsShowTheProgramIcon)
{
    FormsFixture forms;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const HWND hwnd : {WindowOf(forms.Main()), WindowOf(forms.Log())}) {
        for (const auto& [which, metric] : {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
            const int size = GetSystemMetrics(metric);
            const HANDLE program = LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_SHARED);
            ASSERT_NE(program, nullptr);
            EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageW(hwnd, WM_GETICON, which, 0)), program) << "size " << size;
        }
    }
}

// The test programs carry the program file's resources: the version record, the
// icon at every size it is drawn at, and the manifest that brings Common Controls 6.
TEST(Win32BackEnd, ProgramResourcesAreThere)
{
    wchar_t module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    EXPECT_EQ(VersionString(module, L"ProductName"), L"Ferrix");
    EXPECT_EQ(VersionString(module, L"InternalName"), L"Ferrix");
    EXPECT_EQ(VersionString(module, L"FileVersion"), L"1.0.0.0");
    EXPECT_EQ(VersionString(module, L"ProductVersion"), L"1.0.0.0");
    for (const int size : {16, 32, 48, 256}) {
        const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size) << "drawn at this size, not scaled from another";
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(static_cast<HICON>(icon));
    }
    // The controls' library that the program's own calls were bound to comes from
    // the side-by-side assembly of Common Controls 6 (Wine's copy reports 5.81 as
    // its version, so its place tells).
    HMODULE controls = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&InitCommonControlsEx)), &controls));
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(controls, path, MAX_PATH), 0u);
    std::wstring lower(path);
    CharLowerW(lower.data());
    EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << Narrow(path);
}

// Counts the label window's paintings and keeps the text that each one drew.
class PaintCounter {
public:
    explicit PaintCounter(HWND label) : label_(label) { SetWindowSubclass(label_, Proc, kId, reinterpret_cast<DWORD_PTR>(this)); }
    ~PaintCounter() { RemoveWindowSubclass(label_, Proc, kId); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int count = 0;
    std::string painted;

private:
    static constexpr UINT_PTR kId = 77;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
    {
        if (message == WM_PAINT) {
            auto& self = *reinterpret_cast<PaintCounter*>(data);
            ++self.count;
            self.painted = Narrow(WindowText(hwnd));
        }
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    HWND label_;
};

// However often a copy run sets the progress label (here as fast as it can, with
// the messages handled between two texts), it is drawn at most once a display
// frame; it holds each text at once, and its last text is drawn, at its size.
TEST(Win32BackEnd, TheProgressLabelIsDrawnAtMostOnceAFrameAndEndsOnItsLastText)
{
    FormsFixture forms;
    TLabel& label = *forms.Main().Label3;
    const HWND hwnd = WindowOf(label);
    PaintCounter paints(hwnd);
    const auto start = std::chrono::steady_clock::now();
    int stale = 0;
    constexpr int kTexts = 3000;
    for (int i = 1; i <= kTexts; ++i) {
        const std::string text = "Progress: " + std::to_string(i * 10 + 1) + " / 30000";
        label.SetCaption(text);
        stale += label.Caption() != text;
        TApplication::Instance()->ProcessMessages();
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(stale, 0) << "the label holds every text at once";
    EXPECT_LE(paints.count, elapsed / 16 + 1 + 2) << kTexts << " texts in " << elapsed << " ms";
    EXPECT_GT(paints.count, 0);

    EXPECT_TRUE(test::PumpUntil([&] { return paints.painted == "Progress: 30001 / 30000"; })) << "the last text is drawn";
    RECT r;
    GetClientRect(hwnd, &r);
    const HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE fitted{};
    GetTextExtentPoint32W(dc, L"Progress: 30001 / 30000", 23, &fitted);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(r.right, fitted.cx) << "as wide as its last text";
}

// A window shown modally (the log window at the end of a run) never opens over a
// label whose last text still waits for its frame.
TEST(Win32BackEnd, AModalWindowOpensOverTheLabelsLastText)
{
    FormsFixture forms;
    TLabel& label = *forms.Main().Label3;
    const HWND hwnd = WindowOf(label);
    PaintCounter paints(hwnd);
    label.SetCaption("Progress: 1 / 3");
    ASSERT_TRUE(test::PumpUntil([&] { return paints.painted == "Progress: 1 / 3"; }));
    label.SetCaption("Progress: 2 / 30");
    label.SetCaption("Progress: 30 / 300");  // within the frame of the one before, and wider
    std::string paintedWhenModal;
    test::ModalDismisser dismisser([&](const test::ModalView&) {
        paintedWhenModal = paints.painted;
        return false;
    });
    forms.Log().ShowModal();
    EXPECT_EQ(paintedWhenModal, "Progress: 30 / 300");
}

// The chooser's list is a tree to Windows (and so to a screen reader): each entry
// below the last one of the level above, the open ones expanded, the subdirectories
// collapsed with children to show, the current one bold. Nothing folds or unfolds
// by the user's hand: Left moves to the parent, the number pad's keys and a double
// click's toggle do nothing of the kind.
TEST(Win32BackEnd, TheDirectoryListIsATreeThatOnlyTheProgramFolds)
{
    TempDir tmp;
    const std::string current = Join(tmp.Path(), "a");
    test::MakeDirs(Join(current, "b"));
    test::MakeDirs(Join(current, "c"));
    TFormDirChoose chooser(nullptr, current);
    TDirectoryListBox& list = *chooser.DirectoryListBox1;
    list.SetDirectory(current);
    const HWND tree = WindowOf(list);
    const auto state = [&](int row, UINT mask) { return TreeView_GetItemState(tree, EntryItem(list, row), mask) & mask; };
    const auto children = [&](int row) {
        TVITEMW item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = EntryItem(list, row);
        TreeView_GetItem(tree, &item);
        return item.cChildren;
    };
    ASSERT_GE(list.EntryCount(), 3);
    const int here = list.CurrentDirectoryRow();
    for (int row = 0; row < list.EntryCount(); ++row) {
        const TDirectoryListBox::Entry& entry = list.EntryAt(row);
        SCOPED_TRACE(entry.path);
        int parent = row - 1;
        while (parent >= 0 && list.EntryAt(parent).level != entry.level - 1)
            --parent;
        EXPECT_EQ(TreeView_GetParent(tree, EntryItem(list, row)), parent >= 0 ? EntryItem(list, parent) : nullptr);
        EXPECT_EQ(state(row, TVIS_EXPANDED) != 0, entry.open);
        EXPECT_EQ(state(row, TVIS_BOLD) != 0, row == here);
        EXPECT_EQ(children(row), 1) << "a folder, open or with its own to show";
    }
    EXPECT_EQ(list.EntryAt(list.EntryCount() - 1).level, list.EntryAt(here).level + 1) << "subdirectories below";

    const int sub = here + 1;
    test::SelectEntry(list, here);
    for (const UINT key : {VK_SUBTRACT, VK_MULTIPLY})
        SendMessageW(tree, WM_KEYDOWN, key, 0);
    test::SelectEntry(list, sub);
    for (const UINT key : {VK_ADD, VK_RIGHT, VK_MULTIPLY})
        SendMessageW(tree, WM_KEYDOWN, key, 0);
    EXPECT_TRUE(state(here, TVIS_EXPANDED));
    EXPECT_FALSE(state(sub, TVIS_EXPANDED));
    EXPECT_EQ(list.SelectedRow(), sub);
    SendMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(list.SelectedRow(), here) << "Left moves to the parent";
    SendMessageW(tree, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(list.SelectedRow(), here - 1);
    EXPECT_TRUE(state(here, TVIS_EXPANDED));
    EXPECT_EQ(list.Directory(), current) << "moving opens nothing";

    // The tree's own fold by a click on the root's line: refused by its form.
    NMTREEVIEWW expanding{};
    expanding.hdr = {tree, static_cast<UINT_PTR>(GetDlgCtrlID(tree)), TVN_ITEMEXPANDINGW};
    expanding.action = TVE_COLLAPSE;
    expanding.itemNew.hItem = EntryItem(list, 0);
    EXPECT_EQ(SendMessageW(WindowOf(chooser), WM_NOTIFY, expanding.hdr.idFrom, reinterpret_cast<LPARAM>(&expanding)),
              TRUE);
}

// The client area of `hwnd` as it draws itself for printing, one colour per pixel.
std::vector<COLORREF> Printed(HWND hwnd)
{
    RECT r;
    GetClientRect(hwnd, &r);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// With a visual style, a speed button is framed as the push buttons beside it are: the
// same pixels, its caption apart, where one of the same size has the same caption.
TEST(Win32BackEnd, SpeedButtonsAreDrawnInTheVisualStyle)
{
    if (!IsThemeActive())
        GTEST_SKIP() << "no visual style is active";
    static constexpr ControlSpec kControls[] = {
        {.kind = ControlKind::Button, .name = "Push", .bounds = {8, 8, 75, 25}, .caption = "Go"},
        {.kind = ControlKind::SpeedButton, .name = "Speed", .bounds = {8, 40, 75, 25}, .caption = "Go"},
    };
    static constexpr FormLayout kLayout = {
        .name = "TFormButtons", .caption = "Buttons", .clientSize = {100, 80}, .border = BorderStyle::Single,
        .controls = kControls};
    TForm form(nullptr, kLayout);
    const std::vector<COLORREF> push = Printed(WindowOf(*form.Find<TControl>("Push")));
    const std::vector<COLORREF> speed = Printed(WindowOf(*form.Find<TControl>("Speed")));
    ASSERT_EQ(push.size(), speed.size());
    int differing = 0;
    for (std::size_t i = 0; i < push.size(); ++i)
        differing += push[i] != speed[i];
    EXPECT_LT(differing, static_cast<int>(push.size()) / 20) << "of " << push.size() << " pixels";
}

}  // namespace
}  // namespace ferrix
