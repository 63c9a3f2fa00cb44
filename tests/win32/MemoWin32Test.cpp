// The memo's window on Win32: what it lays out, how it wraps and scrolls, how it
// looks, its context menu and the clipboard's text, read back from the window.
#include <windows.h>
// after windows.h, which it needs
#include <oleacc.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FormTesting.h"
#include "TempTree.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {
namespace {

// The log window's memo, the window shown or not.
class Win32Memo : public testing::Test {
protected:
    TFormLog log{nullptr};
    TMemo& memo = *log.Memo1;
    HWND view = WindowOf(memo);

    void Show()
    {
        log.Show();
        ASSERT_TRUE(test::WaitShown(log));
        memo.SetFocus();
    }
    void AddLines(int count, const std::string& prefix = "line ")
    {
        for (int i = 0; i < count; ++i)
            memo.AddLine(prefix + std::to_string(i));
    }
    // The scroll bar as it shows once the window has had its messages.
    SCROLLINFO Bar() const
    {
        TApplication::Instance()->ProcessMessages();
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_ALL;
        GetScrollInfo(view, SB_VERT, &bar);
        return bar;
    }
    POINT PointOf(std::size_t line, int column) const
    {
        POINT at{-1, -1};
        EXPECT_TRUE(MemoCharacterPoint(memo, line, column, at)) << "line " << line << " column " << column;
        return at;
    }
    // The rows of `line` (in view): the columns where a new row starts.
    std::vector<int> RowStarts(std::size_t line, int length) const
    {
        std::vector<int> starts = {0};
        for (int column = 1, y = PointOf(line, 0).y; column < length; ++column)
            if (const int at = PointOf(line, column).y; at != y) {
                starts.push_back(column);
                y = at;
            }
        return starts;
    }
};

std::string Words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "word" + std::to_string(i) + " ";
    return text;
}

// Long lines wrap after the last word that fits (a path after a separator), a word
// wider than the view anywhere; a wider window takes fewer rows.
TEST_F(Win32Memo, WrapsLongLinesAtWordsAndAnywhereInsideAWordWiderThanTheView)
{
    const std::string words = Words(60);
    const std::string unbroken(400, 'x');
    std::string path = "C:";
    for (int i = 0; i < 30; ++i)
        path += "\\folder" + std::to_string(i);
    memo.AddLine("short");
    memo.AddLine(words);
    memo.AddLine(unbroken);
    memo.AddLine(path);
    Show();
    test::ScrollMemo(memo, 0);
    EXPECT_EQ(RowStarts(0, 5).size(), 1u);
    const std::vector<int> rows = RowStarts(1, static_cast<int>(words.size()));
    ASSERT_GT(rows.size(), 2u);
    for (std::size_t row = 1; row < rows.size(); ++row)
        EXPECT_EQ(words[static_cast<std::size_t>(rows[row]) - 1], ' ') << "row " << row << " starts inside a word";
    EXPECT_GT(RowStarts(2, 400).size(), 2u);
    const std::vector<int> pathRows = RowStarts(3, static_cast<int>(path.size()));
    ASSERT_GT(pathRows.size(), 1u);
    for (std::size_t row = 1; row < pathRows.size(); ++row)
        EXPECT_EQ(path[static_cast<std::size_t>(pathRows[row]) - 1], '\\') << "row " << row << " of the path";
    EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_HSCROLL) << "both scroll bars, as on every system";
    SCROLLBARINFO across{};
    across.cbSize = sizeof across;
    ASSERT_TRUE(GetScrollBarInfo(view, OBJID_HSCROLL, &across));
    EXPECT_TRUE(across.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) << "a wrapping memo never scrolls sideways";

    RECT frame;
    GetWindowRect(WindowOf(log), &frame);
    SetWindowPos(WindowOf(log), nullptr, 0, 0, (frame.right - frame.left) * 2, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    test::ScrollMemo(memo, 0);
    EXPECT_LT(RowStarts(1, static_cast<int>(words.size())).size(), rows.size());
    EXPECT_EQ(RowStarts(0, 5).size(), 1u);
}

// Hidden, the memo does nothing for a new line; shown, it lays out about a screenful,
// wherever it is scrolled to, and forgets lines far from the view.
TEST_F(Win32Memo, LaysOutOnlyTheLinesInView)
{
    AddLines(20'000);
    EXPECT_EQ(MemoLaidOutLines(memo), 0u);
    EXPECT_EQ(Bar().nMax, 0) << "the scroll bar waits until the window shows";
    Show();
    EXPECT_GT(MemoLaidOutLines(memo), 0u);
    EXPECT_LT(MemoLaidOutLines(memo), 100u);
    EXPECT_EQ(Bar().nMax, 19'999);
    for (const double place : {0.0, 0.25, 0.5, 0.75, 1.0, 0.1, 0.9, 0.33, 0.66}) {
        test::ScrollMemo(memo, place);
        EXPECT_NEAR(test::TopLine(memo), place * (Bar().nMax - static_cast<int>(Bar().nPage) + 1), 1);
    }
    EXPECT_LT(MemoLaidOutLines(memo), 600u) << "far lines are forgotten";
    test::ScrollMemo(memo, 1);
    AddLines(5'000, "while shown ");
    EXPECT_EQ(test::BottomLine(memo), 24'999);
    EXPECT_LT(MemoLaidOutLines(memo), 600u) << "lines added while the window shows are forgotten too";
}

// A million lines show at once, at their end, and the thumb reaches any of them:
// positions beyond the 16 bits of a scroll message.
TEST_F(Win32Memo, ShowsAMillionLinesAndItsThumbReachesAnyOfThem)
{
    constexpr int kLines = 1'000'000;
    AddLines(kLines, "12/15/26 14:10:21 File /target/folder/file");
    Show();
    EXPECT_EQ(test::BottomLine(memo), kLines - 1) << "the window opens at the last line";
    EXPECT_TRUE(test::ShowsItsEnd(memo));
    EXPECT_LT(MemoLaidOutLines(memo), 100u);
    for (const double place : {0.5, 0.07, 0.0}) {
        test::ScrollMemo(memo, place);
        EXPECT_NEAR(test::TopLine(memo), place * kLines, 100) << "dragged to " << place;
        EXPECT_EQ(Bar().nPos, test::TopLine(memo));
    }
    test::ScrollMemo(memo, 1);
    EXPECT_EQ(test::BottomLine(memo), kLines - 1);
    EXPECT_TRUE(test::ShowsItsEnd(memo));
}

TEST_F(Win32Memo, FollowsNewLinesOnlyWhileAtTheEnd)
{
    AddLines(200);
    Show();
    EXPECT_EQ(test::BottomLine(memo), 199);
    memo.AddLine("new at the end");
    EXPECT_EQ(test::BottomLine(memo), 200);
    EXPECT_TRUE(test::ShowsItsEnd(memo));
    test::ScrollMemo(memo, 0);
    memo.AddLine("another");
    EXPECT_EQ(test::TopLine(memo), 0) << "a reader further up is not moved";
    EXPECT_EQ(Bar().nMax, 201);
    SendMessageW(view, WM_VSCROLL, SB_BOTTOM, 0);
    memo.AddLine("and one more");
    EXPECT_EQ(test::BottomLine(memo), 202) << "back at the end, it follows again";
}

// The clipboard gets the system's text: UTF-16, lines joined by CR LF. A double click
// selects a word.
TEST_F(Win32Memo, CopiesUnicodeTextWithCrLfBetweenLines)
{
    const std::string unusual = test::UnusualName() + " \xF0\x9F\x98\x80";
    memo.AddLine("alpha beta");
    memo.AddLine(unusual);
    memo.AddLine("");
    Show();
    test::TypeLetter('a', &memo, test::ControlKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    std::wstring copied;
    ASSERT_TRUE(OpenClipboard(nullptr));
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        copied = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(copied, L"alpha beta\r\n" + Wide(unusual) + L"\r\n");

    POINT beta = PointOf(0, 7);
    SendMessageW(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(beta.x, beta.y + 1));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(beta.x, beta.y + 1));
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "beta");
}

// The look of the read-only edit box it replaces: a sunken edge, the button face behind
// the text, an I-beam, a tab stop; the selection on the highlight colour and the caret
// at the cursor while it has the focus.
TEST_F(Win32Memo, LooksLikeAReadOnlyEditBox)
{
    memo.AddLine("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    Show();
    EXPECT_TRUE(GetWindowLongW(view, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(test::TakesFocus(memo));
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(view, GCLP_HCURSOR)), LoadCursorW(nullptr, IDC_IBEAM));

    RECT client;
    GetClientRect(view, &client);
    const HDC screen = GetDC(view);
    const HDC picture = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ old = SelectObject(picture, bitmap);
    const auto count = [&](int colour) {
        SendMessageW(view, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture), PRF_CLIENT);
        int pixels = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 4; x < 200; ++x)
                pixels += GetPixel(picture, x, y) == GetSysColor(colour);
        return pixels;
    };
    EXPECT_GT(count(COLOR_BTNFACE), 1000) << "the button face behind the text";
    EXPECT_EQ(count(COLOR_HIGHLIGHT), 0);
    test::TypeLetter('a', &memo, test::ControlKey);
    EXPECT_GT(count(COLOR_HIGHLIGHT), 1000) << "the selected text stands on the highlight colour";
    SetFocus(nullptr);
    EXPECT_EQ(count(COLOR_HIGHLIGHT), 0) << "as in an edit box, the selection shows only with the focus";
    memo.SetFocus();
    SelectObject(picture, old);
    DeleteObject(bitmap);
    DeleteDC(picture);
    ReleaseDC(view, screen);

    test::PressKey(test::Key::End, &memo);
    POINT caret;
    ASSERT_TRUE(GetCaretPos(&caret));
    const POINT end = PointOf(0, 42);
    EXPECT_EQ(caret.x, end.x);
    EXPECT_EQ(caret.y, end.y);
}

// The menu of a right click: Copy (only with a selection) and Select All, chosen by
// their access keys while the menu runs.
TEST_F(Win32Memo, ContextMenuCopiesAndSelectsAll)
{
    memo.AddLine("first");
    memo.AddLine("second");
    Show();
    struct Seen {
        std::vector<std::wstring> texts;
        std::vector<bool> enabled;
    };
    const auto choose = [&](wchar_t key) {
        Seen seen;
        int ticks = 0;
        const test::Poller poller(10, [&] {
            if (++ticks > 300)
                EndMenu();  // a menu that does not take the key: the test fails, it does not hang
            const HWND menu = FindWindowW(L"#32768", nullptr);
            if (!menu || !IsWindowVisible(menu) || !seen.texts.empty())
                return;
            const auto items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(items); ++i) {
                wchar_t text[64] = {};
                GetMenuStringW(items, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                seen.texts.push_back(text);
                seen.enabled.push_back(!(GetMenuState(items, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED));
            }
            PostMessageW(menu, WM_CHAR, key, 0);
        });
        RECT r;
        GetWindowRect(view, &r);
        SendMessageW(view, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view), MAKELPARAM(r.left + 10, r.top + 10));
        return seen;
    };
    const Seen first = choose(L'a');
    ASSERT_EQ(first.texts.size(), 3u);  // Copy, a separator, Select All
    EXPECT_EQ(first.texts[0], L"&Copy\tCtrl+C");
    EXPECT_EQ(first.texts[2], L"Select &All\tCtrl+A");
    EXPECT_FALSE(first.enabled[0]) << "nothing is selected";
    EXPECT_TRUE(first.enabled[2]);

    const Seen second = choose(L'c');
    ASSERT_EQ(second.enabled.size(), 3u);
    EXPECT_TRUE(second.enabled[0]) << "Select All selected everything";
    EXPECT_EQ(test::ClipboardText(), "first\nsecond");
}


// The keys of a text field beyond Shift and the arrows, and Shift with a click, each
// selecting from a clicked place.
TEST_F(Win32Memo, KeysAndShiftClickSelectAsInAnEditBox)
{
    memo.AddLine("alpha beta gamma");
    memo.AddLine("second line");
    memo.AddLine("third");
    Show();
    const struct {
        int line, column;
        test::Key key;
        unsigned modifiers;
        const char* copied;
    } table[] = {
        {0, 0, test::Key::Right, test::ControlKey, "alpha "},
        {0, 11, test::Key::Left, test::ControlKey, "beta "},
        {0, 6, test::Key::End, 0, "beta gamma"},
        {1, 3, test::Key::Home, test::ControlKey, "alpha beta gamma\nsec"},
        {1, 3, test::Key::End, test::ControlKey, "ond line\nthird"},
        {0, 2, test::Key::PageDown, 0, "pha beta gamma\nsecond line\nthird"},
        {2, 1, test::Key::PageUp, 0, "alpha beta gamma\nsecond line\nt"},
    };
    for (const auto& row : table) {
        test::ClickAt(memo, row.line, row.column);
        test::PressKey(row.key, &memo, row.modifiers | test::ShiftKey);
        test::TypeLetter('c', &memo, test::ControlKey);
        EXPECT_EQ(test::ClipboardText(), row.copied) << "from line " << row.line << " column " << row.column;
    }
    test::ClickAt(memo, 0, 2);
    const POINT to = PointOf(1, 6);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(to.x, to.y + 1));
    SendMessageW(view, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(to.x, to.y + 1));
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "pha beta gamma\nsecond");
}

// A drag held below the view scrolls it and selects on, down to the line under the pointer.
TEST_F(Win32Memo, DragBeyondTheBottomEdgeScrollsAndSelectsOn)
{
    AddLines(200);
    Show();
    test::ScrollMemo(memo, 0);
    const int bottom = test::BottomLine(memo);
    const POINT from = PointOf(0, 0);
    RECT client;
    GetClientRect(view, &client);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y + 1));
    SendMessageW(view, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, client.bottom + 20));
    EXPECT_TRUE(test::PumpUntil([&] { return test::TopLine(memo) >= 3; }, 10'000)) << "the view scrolls while held";
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(10, client.bottom + 20));
    const int top = test::TopLine(memo);
    test::PumpFor(200);
    EXPECT_EQ(test::TopLine(memo), top) << "and stops when let go";
    test::TypeLetter('c', &memo, test::ControlKey);
    const std::string copied = test::ClipboardText();
    EXPECT_TRUE(copied.starts_with("line 0\nline 1\n"));
    EXPECT_GT(std::count(copied.begin(), copied.end(), '\n'), bottom) << "beyond the lines first in view";
}

// A memo that does not wrap scrolls sideways: its bar reaches its widest line, and the
// view follows the cursor along a line.
TEST(Win32MemoUnwrapped, ScrollsSidewaysToItsWidestLineAndToTheCursor)
{
    static constexpr ControlSpec kControls[] = {
        {.kind = ControlKind::Memo, .name = "Memo1", .options = ReadOnly | ScrollBars, .align = Align::Client},
    };
    static constexpr FormLayout kLayout = {
        .name = "TFormUnwrapped", .caption = "Unwrapped", .clientSize = {300, 200}, .border = BorderStyle::Sizeable,
        .controls = kControls};
    TForm form(nullptr, kLayout);
    TMemo& memo = *form.Find<TMemo>("Memo1");
    const std::string words = Words(60);
    const int end = static_cast<int>(words.size());
    memo.AddLine("short");
    memo.AddLine(words);
    form.Show();
    ASSERT_TRUE(test::WaitShown(form));
    const HWND view = WindowOf(memo);
    RECT client;
    GetClientRect(view, &client);
    const auto x = [&](int column) {
        POINT at{};
        EXPECT_TRUE(MemoCharacterPoint(memo, 1, column, at));
        return static_cast<int>(at.x);
    };
    EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_HSCROLL);
    SCROLLINFO across{};
    across.cbSize = sizeof across;
    across.fMask = SIF_ALL;
    GetScrollInfo(view, SB_HORZ, &across);
    EXPECT_GT(across.nMax, 600) << "as wide as the long line";
    EXPECT_EQ(across.nPage, static_cast<UINT>(client.right));
    POINT first{}, last{};
    ASSERT_TRUE(MemoCharacterPoint(memo, 1, 0, first) && MemoCharacterPoint(memo, 1, end, last));
    EXPECT_EQ(first.y, last.y) << "one row";

    memo.SetFocus();
    test::ClickAt(memo, 1, 0);
    test::PressKey(test::Key::End, &memo);
    EXPECT_LT(x(end), client.right) << "the end of the line in view";
    EXPECT_LT(x(0), 0);
    test::PressKey(test::Key::Home, &memo);
    EXPECT_GE(x(0), 0);
    SendMessageW(view, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_LT(x(end), client.right);
    EXPECT_GT(x(end), client.right / 2) << "scrolled no further than the widest line";
}

// An empty log window (a run that logged nothing yet) takes every click and key, and
// leaves the clipboard as it was.
TEST_F(Win32Memo, AnEmptyMemoTakesClicksAndKeysAndCopiesNothing)
{
    Show();
    const std::string before = test::ClipboardText();
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
        SendMessageW(view, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(20, 20));
    for (const test::Key key : {test::Key::Left, test::Key::Right, test::Key::Up, test::Key::Down, test::Key::Home,
                                test::Key::End, test::Key::PageUp, test::Key::PageDown})
        test::PressKey(key, &memo, test::ShiftKey);
    test::TypeLetter('a', &memo, test::ControlKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), before);
    EXPECT_TRUE(test::ShowsItsEnd(memo));
    memo.AddLine("now one line");
    test::TypeLetter('a', &memo, test::ControlKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "now one line");
}

// To a screen reader (MSAA) the memo is a read-only text named "Log" whose value is
// every line of it, also the lines that came after it was first asked.
TEST_F(Win32Memo, ScreenReadersReadAReadOnlyTextNamedLogWithEveryLine)
{
    const std::string unusual = test::UnusualName();
    memo.AddLine("first");
    memo.AddLine(unusual);
    Show();
    IAccessible* object = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(view, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const auto text = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
        BSTR got = nullptr;
        EXPECT_EQ((object->*get)(self, &got), S_OK);
        std::wstring result = got ? std::wstring(got, SysStringLen(got)) : L"";
        SysFreeString(got);
        return result;
    };
    VARIANT role{};
    ASSERT_EQ(object->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    VARIANT state{};
    ASSERT_EQ(object->get_accState(self, &state), S_OK);
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_READONLY);
    EXPECT_EQ(text(&IAccessible::get_accName), L"Log");
    EXPECT_EQ(text(&IAccessible::get_accValue), L"first\r\n" + Wide(unusual));
    memo.AddLine("third");
    TApplication::Instance()->ProcessMessages();
    EXPECT_EQ(text(&IAccessible::get_accValue), L"first\r\n" + Wide(unusual) + L"\r\nthird");
    object->Release();
}

}  // namespace
}  // namespace ferrix
