// What a screen reader is told of the program's windows through MSAA, as far as
// Wine's accessibility library answers it.
#include <windows.h>
// after windows.h, which they need
#include <oleacc.h>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

#include "FormTesting.h"
#include "TempTree.h"
#include "chooser/TFormDirChoose.h"
#include "ui/Application.h"
#include "ui/win32/Win32Native.h"

namespace ferrix {
namespace {

using test::FormsFixture;
using test::Join;
using test::TempDir;

// The accessible object of a control's window, as a screen reader asks for it.
class AccessibleOf {
public:
    explicit AccessibleOf(const TControl& control)
    {
        AccessibleObjectFromWindow(WindowOf(control), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                   reinterpret_cast<void**>(&object_));
    }
    ~AccessibleOf()
    {
        if (object_)
            object_->Release();
    }
    AccessibleOf(const AccessibleOf&) = delete;
    AccessibleOf& operator=(const AccessibleOf&) = delete;

    bool Found() const { return object_ != nullptr; }
    std::string Name() const { return Text(&IAccessible::get_accName); }
    std::string Value() const { return Text(&IAccessible::get_accValue); }
    std::string Description() const { return Text(&IAccessible::get_accDescription); }
    std::string DefaultAction() const { return Text(&IAccessible::get_accDefaultAction); }
    HRESULT DoDefaultAction() const { return object_->accDoDefaultAction(Self()); }
    LONG ChildCount() const
    {
        LONG count = -1;
        object_->get_accChildCount(&count);
        return count;
    }
    LONG Role() const
    {
        VARIANT role;
        VariantInit(&role);
        if (FAILED(object_->get_accRole(Self(), &role)) || role.vt != VT_I4)
            return 0;
        return role.lVal;
    }

private:
    static VARIANT Self()
    {
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        return self;
    }
    std::string Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) const
    {
        BSTR text = nullptr;
        if ((object_->*get)(Self(), &text) != S_OK || !text)
            return "<none>";
        std::string result = Narrow(std::wstring_view(text, SysStringLen(text)));
        SysFreeString(text);
        return result;
    }
    IAccessible* object_ = nullptr;
};

// The progress label is named for what it shows and gives its text as its value;
// the choose buttons are push buttons named for what they choose; the fields tell
// their keys; the homepage button what its tip says.
TEST(AccessibilityWin32, MainWindowControlsTellTheirNamesRolesAndDescriptions)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    main.Label3->SetCaption("Progress: 3 / 7");
    main.Label3->SetCaption("Progress: 4 / 7");  // within a frame: not drawn yet, but already the value
    struct Case {
        const char* control;
        const char* name;
        const char* value;
        const char* description;
        LONG role;
        const char* action;
    };
    const Case cases[] = {
        {"Label3", "Progress", "Progress: 4 / 7", "<none>", ROLE_SYSTEM_STATICTEXT, nullptr},
        {"SpeedButton1", "Choose source directory", nullptr, "<none>", ROLE_SYSTEM_PUSHBUTTON, "Press"},
        {"SpeedButton2", "Choose target directory", nullptr, "<none>", ROLE_SYSTEM_PUSHBUTTON, "Press"},
        {"SpeedButton3", "Homepage", nullptr, "Visit my website", ROLE_SYSTEM_PUSHBUTTON, "Press"},
        {"Edit1", nullptr, nullptr, "Press F4 or Alt+Down to choose the source directory", 0, nullptr},
        {"Edit2", nullptr, nullptr, "Press F4 or Alt+Down to choose the target directory", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const AccessibleOf accessible(*main.Find<TControl>(c.control));
        ASSERT_TRUE(accessible.Found());
        if (c.name) {
            EXPECT_EQ(accessible.Name(), c.name);
        }
        if (c.value) {
            EXPECT_EQ(accessible.Value(), c.value);
        }
        EXPECT_EQ(accessible.Description(), c.description);
        if (c.role) {
            EXPECT_EQ(accessible.Role(), c.role);
        }
        if (c.action) {
            EXPECT_EQ(accessible.DefaultAction(), c.action);
        }
    }
}

// A speed button's default action clicks it, in the program's own time.
TEST(AccessibilityWin32, ASpeedButtonsDefaultActionClicksIt)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    test::ModalDismisser dismisser;
    {
        const AccessibleOf accessible(*main.SpeedButton1);
        ASSERT_TRUE(accessible.Found());
        EXPECT_EQ(accessible.DoDefaultAction(), S_OK);
    }
    EXPECT_TRUE(dismisser.seen.empty()) << "nothing runs inside the reader's call";
    EXPECT_TRUE(test::PumpUntil([&] { return !dismisser.seen.empty(); }));
    ASSERT_FALSE(dismisser.seen.empty());
    EXPECT_EQ(dismisser.seen.front().title, "Choose directory");
}

// Events of this thread's windows of one kind, as a screen reader hooks them.
class WinEvents {
public:
    explicit WinEvents(DWORD event)
    {
        Current() = this;
        hook_ = SetWinEventHook(event, event, nullptr, &WinEvents::Proc, GetCurrentProcessId(), GetCurrentThreadId(),
                                WINEVENT_OUTOFCONTEXT);
    }
    ~WinEvents()
    {
        if (hook_)
            UnhookWinEvent(hook_);
        Current() = nullptr;
    }
    WinEvents(const WinEvents&) = delete;
    WinEvents& operator=(const WinEvents&) = delete;

    bool Hooked() const { return hook_ != nullptr; }
    std::vector<std::pair<HWND, std::string>> seen;  // the window and its text when the event came

private:
    static WinEvents*& Current()
    {
        static WinEvents* current = nullptr;
        return current;
    }
    static void CALLBACK Proc(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD)
    {
        if (Current() && object == OBJID_CLIENT)
            Current()->seen.emplace_back(hwnd, Narrow(WindowText(hwnd)));
    }
    HWINEVENTHOOK hook_ = nullptr;
};

// A screen reader is told the progress label's news as a live region's change, at
// most once a display frame, and of its last text at the end.
TEST(AccessibilityWin32, TheProgressLabelAnnouncesItsChangesAtMostOnceAFrame)
{
    FormsFixture forms;
    TLabel& label = *forms.Main().Label3;
    const HWND hwnd = WindowOf(label);
    WinEvents events(EVENT_OBJECT_LIVEREGIONCHANGED);
    ASSERT_TRUE(events.Hooked());
    const auto start = std::chrono::steady_clock::now();
    constexpr int kTexts = 2000;
    for (int i = 1; i <= kTexts; ++i) {
        label.SetCaption("Progress: " + std::to_string(i) + " / 2000");
        TApplication::Instance()->ProcessMessages();
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(test::PumpUntil([&] { return !events.seen.empty() && events.seen.back().second == "Progress: 2000 / 2000"; }))
        << "the last text is announced";
    EXPECT_LE(static_cast<long long>(events.seen.size()), elapsed / 16 + 1 + 3) << kTexts << " texts in " << elapsed << " ms";
    for (const auto& [window, text] : events.seen)
        EXPECT_EQ(window, hwnd) << text;
}

// The chooser's drive selector and directory tree are named for what they hold;
// everything else is the system's own answer for such a control (on Windows the
// tree's items with their levels and states; Wine's library knows no tree items and
// calls the tree a client area).
TEST(AccessibilityWin32, TheChoosersListsAreNamedAndOtherwiseTheSystemsOwn)
{
    TempDir tmp;
    test::MakeDirs(Join(tmp.Path(), "sub"));
    TFormDirChoose chooser(nullptr, tmp.Path());
    chooser.DirectoryListBox1->SetDirectory(tmp.Path());
    const std::pair<TControl*, const char*> named[] = {{chooser.DriveComboBox1, "Drive"},
                                                       {chooser.DirectoryListBox1, "Path"}};
    for (const auto& [control, name] : named) {
        SCOPED_TRACE(name);
        const AccessibleOf accessible(*control);
        ASSERT_TRUE(accessible.Found());
        EXPECT_EQ(accessible.Name(), name);
        IAccessible* standard = nullptr;
        ASSERT_EQ(CreateStdAccessibleObject(WindowOf(*control), OBJID_CLIENT, IID_IAccessible,
                                            reinterpret_cast<void**>(&standard)),
                  S_OK);
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT role;
        VariantInit(&role);
        standard->get_accRole(self, &role);
        LONG children = -1;
        standard->get_accChildCount(&children);
        standard->Release();
        EXPECT_EQ(accessible.Role(), role.lVal);
        EXPECT_EQ(accessible.ChildCount(), children);
    }
}

}  // namespace
}  // namespace ferrix
