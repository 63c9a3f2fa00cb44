/*
 * Checks the main copy window as a user meets it: its start state, layout, tab order, Enter
 * handling, progress label, program directory, timed notice and homepage button. Most tests build
 * a FormsFixture, which shows the window with its ProgramDir in a temporary folder. They then
 * drive it through test helpers that click, press keys and pump events. A ModalDismisser records
 * and closes each modal window a copy run opens, so a run cannot block the test.
 */
#include <gtest/gtest.h>

#include "FormTesting.h"
#include "app/Settings.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "ui/Application.h"
#include "ui/Shell.h"

namespace ferrix {
namespace {

using test::FormsFixture;

TEST(FormMain, StartsInItsStartState)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    EXPECT_EQ(main.Caption(), "Ferrix 1.0");
    EXPECT_EQ(TApplication::Instance()->Title(), "Ferrix 1.0");
    // The client size excludes the frame; the status bar in the layout test ends at 233 + 19 =
    // 252, the full client height.
    EXPECT_EQ(main.ClientSize(), (Size{459, 252}));
    EXPECT_EQ(main.Edit1->Text(), "Choose directory -->");
    EXPECT_EQ(main.Edit2->Text(), "Choose directory -->");
    EXPECT_FALSE(main.CheckBox1->Checked());
    EXPECT_TRUE(main.CheckBox2->Checked());
    EXPECT_TRUE(main.CheckBox3->Checked());
    EXPECT_TRUE(main.CheckBox4->Checked());
    EXPECT_EQ(main.Label3->Caption(), "");
    EXPECT_EQ(main.StatusBar1->SimpleText(), CreditLine);
    EXPECT_FALSE(forms.Log().Visible());
    EXPECT_TRUE(test::IsBold(*main.Button1));
    EXPECT_EQ(test::Hint(*main.SpeedButton3), "Visit my website");
    // The speed buttons never take focus, which is why the tab order below leaves them out.
    for (const TControl* button : {main.SpeedButton1, main.SpeedButton2, main.SpeedButton3})
        EXPECT_FALSE(test::TakesFocus(*button)) << button->Name();
    for (const TControl* control : std::initializer_list<const TControl*>{
             main.SpeedButton1, main.SpeedButton2, main.SpeedButton3, main.CheckBox1, main.Button1, main.Edit1})
        EXPECT_TRUE(control->Enabled()) << control->Name();
}

TEST(FormMain, LayoutMatchesItsDesign)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    struct Placement {
        TControl* control;
        Rect rect;
    } const placements[] = {
        {main.GroupBox1, {0, 0, 459, 121}},     {main.Edit1, {16, 40, 377, 21}},
        {main.SpeedButton1, {400, 40, 49, 22}}, {main.Edit2, {16, 88, 377, 21}},
        {main.SpeedButton2, {400, 88, 49, 22}}, {main.GroupBox2, {0, 121, 459, 72}},  {main.CheckBox1, {16, 24, 178, 17}},
        {main.CheckBox2, {200, 24, 137, 17}},   {main.CheckBox3, {16, 48, 177, 17}},  {main.CheckBox4, {200, 48, 121, 17}},
        {main.Button1, {8, 200, 161, 25}},      {main.SpeedButton3, {376, 202, 79, 22}}, {main.StatusBar1, {0, 233, 459, 19}},
    };
    for (const Placement& p : placements)
        EXPECT_EQ(p.control->Bounds(), p.rect) << p.control->Name();
    // The labels size themselves to their text: only where they start is fixed.
    for (const auto& [label, left, top] : {std::tuple{main.Label1, 16, 24}, std::tuple{main.Label2, 16, 72},
                                           std::tuple{main.Label3, 175, 207}}) {
        EXPECT_EQ(label->Bounds().left, left) << label->Name();
        EXPECT_EQ(label->Bounds().top, top) << label->Name();
    }
}

TEST(FormMain, FocusStartsOnTheSourceFieldAndFollowsTheTabOrder)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    // The focused control is only meaningful once the window is the active one, so the test waits
    // for that first.
    ASSERT_TRUE(test::WaitActive(main));
    EXPECT_EQ(test::FocusedControl(), main.Edit1);
    // Tab from the last control, Button1, wraps back to Edit1.
    const TControl* const order[] = {main.Edit2, main.CheckBox1, main.CheckBox2, main.CheckBox3,
                                     main.CheckBox4, main.Button1, main.Edit1};
    for (const TControl* next : order) {
        test::PressKey(test::Key::Tab);
        EXPECT_EQ(test::FocusedControl(), next) << next->Name();
    }
}

// The main window is a plain window: no button is its default, and Enter in a
// directory field or on a check box does nothing. Only a push button that has the
// focus takes Enter, as it takes Space.
TEST(FormMain, EnterStartsNoRunExceptOnTheFocusedCopyButton)
{
    test::TempDir tmp;
    test::WriteFile(tmp / "source/a.txt", "a");
    test::MakeDirs(tmp / "target");
    FormsFixture forms;
    TFormMain& main = forms.Main();
    forms.SetFields(tmp / "source", tmp / "target");
    ASSERT_TRUE(test::WaitActive(main));
    const TButtonControl* const buttons[] = {main.Button1, main.SpeedButton1, main.SpeedButton2, main.SpeedButton3};
    for (const TButtonControl* button : buttons)
        EXPECT_FALSE(test::IsDefaultButton(*button)) << button->Name();

    test::ModalDismisser dismisser;
    // Each control is focused before Enter so the key reaches it. If any of them started a copy,
    // the dismisser would have recorded the log window.
    for (TControl* control : std::initializer_list<TControl*>{main.Edit1, main.Edit2, main.CheckBox1, main.CheckBox2,
                                                              main.CheckBox3, main.CheckBox4}) {
        control->SetFocus();
        test::PressKey(test::Key::Return, control);
        EXPECT_TRUE(dismisser.seen.empty()) << "Enter in " << control->Name() << " started a run";
    }
    EXPECT_FALSE(test::Exists(tmp / "target/a.txt"));
    // CheckBox2 starts checked; had Enter toggled it as Space does, it would now be unchecked.
    EXPECT_TRUE(main.CheckBox2->Checked()) << "Enter is not Space on a check box";

    main.Button1->SetFocus();
    EXPECT_FALSE(test::IsDefaultButton(*main.Button1)) << "the focus makes no button the default";
    test::PressKey(test::Key::Return, main.Button1);
    // Exactly one modal, the log window, proves a run happened, and the copied file confirms it
    // finished.
    ASSERT_EQ(dismisser.seen.size(), 1u);
    EXPECT_EQ(dismisser.seen[0].className, "TFormLog");
    EXPECT_TRUE(test::Exists(tmp / "target/a.txt"));
}

// The progress label fits its text, and no text takes no room.
TEST(FormMain, TheEmptyProgressLabelHasNoWidth)
{
    FormsFixture forms;
    TLabel& label = *forms.Main().Label3;
    const Rect empty = label.Bounds();
    EXPECT_EQ(empty.width, 0);
    label.SetCaption("Progress: 11 / 25");
    const Rect shown = label.Bounds();
    EXPECT_GT(shown.width, 0);
    // Only the width follows the text; the height stays that of one line even when empty.
    EXPECT_EQ(shown.height, empty.height) << "one line, with or without text";
    EXPECT_EQ(shown.left, empty.left);
    EXPECT_EQ(shown.top, empty.top);
    label.SetCaption("");
    EXPECT_EQ(label.Bounds(), empty);
}

TEST(FormMain, ProgramDirIsTheDirectoryOfTheProgramFile)
{
    // The window is built without the fixture, so ProgramDir keeps the value the constructor gives
    // it rather than the fixture's temporary folder.
    const TFormMain main(nullptr);
    const std::string program = ProgramFileName();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(main.ProgramDir, ExtractFileDir(program));
}

TEST(FormMain, NoticeReplacesTheCreditLineOnceAtTheFirstTick)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    EXPECT_EQ(main.Timer1->Interval(), 5000);
    EXPECT_TRUE(main.Timer1->Enabled());
    main.Timer1->SetInterval(1);  // the test need not wait five seconds
    EXPECT_TRUE(test::PumpUntil([&] { return main.StatusBar1->SimpleText() == NoticeText; }));
    // The first tick disables the timer, so no later tick can write the notice over other text.
    EXPECT_FALSE(main.Timer1->Enabled());
    main.StatusBar1->SetSimpleText("later text");
    test::PumpFor(20);
    EXPECT_EQ(main.StatusBar1->SimpleText(), "later text") << "the notice comes once";
}

TEST(FormMain, HomepageButtonAndItsKeysOpenTheHomepage)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    std::vector<std::string> opened;
    // A recording opener replaces the real one so no browser starts. It is reset to empty before
    // the check, so later tests are unaffected.
    SetWebAddressOpener([&](const std::string& address) { opened.push_back(address); });
    test::Click(*main.SpeedButton3);
    main.CheckBox1->SetFocus();
    // Two openings are expected in all, one from the click and one from H on the check box. H in
    // the edit box is typed as text and opens nothing.
    test::TypeLetter('h', main.CheckBox1);  // H alone, with the focus on a check box
    main.Edit1->SetFocus();
    test::TypeLetter('h', main.Edit1);  // the edit boxes keep their characters
    SetWebAddressOpener({});
    EXPECT_EQ(opened, (std::vector<std::string>{HomepageAddress, HomepageAddress}));
}

}  // namespace
}  // namespace ferrix
