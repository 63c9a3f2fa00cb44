#include <algorithm>
#include <gtest/gtest.h>

#include "ChooserTesting.h"
#include "FormTesting.h"
#include "app/Settings.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::ActInChooser;
using test::ChooserStep;
using test::End;
using test::Ending;
using test::FormsFixture;
using test::MakeDirs;
using test::ModalDismisser;
using test::OpenBy;
using test::OpenEntry;
using test::TempDir;

class ChooseCommands : public testing::Test {
protected:
    struct Command {
        TSpeedButton* button;
        TEdit* field;
        TEdit* otherField;
    };
    Command Source() { return {forms.Main().SpeedButton1, forms.Main().Edit1, forms.Main().Edit2}; }
    Command Target() { return {forms.Main().SpeedButton2, forms.Main().Edit2, forms.Main().Edit1}; }

    // Clicks the command's button and runs `steps` in the chooser it opens. Returns the
    // chooser's initial directory; the chooser must be gone when the click returns.
    std::string Click(const Command& command, std::vector<ChooserStep> steps)
    {
        std::string initialDir;
        steps.insert(steps.begin(), [&](TFormDirChoose& shown) {
            initialDir = shown.InitialDir;
            EXPECT_EQ(shown.Owner(), &forms.Main()) << "owned by the main window";
        });
        ModalDismisser dismisser(ActInChooser(std::move(steps)));
        test::Click(*command.button);
        EXPECT_TRUE(std::none_of(TForm::All().begin(), TForm::All().end(),
                                 [](TForm* form) { return dynamic_cast<TFormDirChoose*>(form); }))
            << "the chooser outlived its command";
        return initialDir;
    }

    // A small source tree and an empty target below `tmp`, whose parent `parent` also
    // holds the program's directory, so that the chooser reaches both from there.
    void MakeCopyTrees(const std::string& source, const std::string& target, const std::string& parent)
    {
        test::WriteFile(test::Join(source, "a.txt"), "alpha");
        test::WriteFile(test::Join(source, "sub/b.txt"), "beta");
        MakeDirs(target);
        ASSERT_EQ(forms.Main().ProgramDir.rfind(IncludeTrailingSeparator(parent), 0), 0u)
            << "both temporary directories share a parent";
    }

    TempDir tmp;
    FormsFixture forms;
};

TEST_F(ChooseCommands, StartAtTheFieldsDirectoryElseTheProgramDirectory)
{
    const std::string programDir = forms.Main().ProgramDir;
    MakeDirs(tmp / "here");
    MakeDirs(tmp / "gone");
    test::RemoveDir(tmp / "gone");
    test::WriteFile(tmp / "file.txt", "not a directory");
    struct Case {
        std::string text, start;
        Ending ending;
    } const cases[] = {
        {PlaceholderText, programDir, Ending::ClickCancel}, {tmp / "gone", programDir, Ending::PressEscape},
        {tmp / "here", tmp / "here", Ending::CloseBox},      {"", programDir, Ending::ClickCancel},
        {tmp / "file.txt", programDir, Ending::PressEscape},
    };
    for (const Command& command : {Source(), Target()}) {
        for (const Case& c : cases) {
            command.field->SetText(c.text);
            command.otherField->SetText(tmp.Path());
            EXPECT_EQ(Click(command, {End(c.ending)}), c.start) << c.text;
            EXPECT_EQ(command.field->Text(), c.text) << "Cancel keeps the field";
            EXPECT_EQ(command.otherField->Text(), tmp.Path());
        }
        EXPECT_EQ(command.button->Caption(), "Choose");
    }
}

// The installed program's folder belongs to the system: a pick starts in the user's
// home instead, unless there is none; a program in a folder of its own keeps it.
TEST_F(ChooseCommands, AnInstalledProgramStartsInTheUsersHome)
{
    const std::string ownDir = forms.Main().ProgramDir;
    // On Windows an installed folder that exists: below a Program Files of the test's own.
    test::ScopedEnv programFiles("ProgramFiles", (tmp / "Program Files").c_str());
    const std::string installed = test::InstalledProgramDir();
    MakeDirs(installed);
    MakeDirs(tmp / "home");
    struct Case {
        std::string programDir, home, start;
    } const cases[] = {
        {installed, tmp / "home", tmp / "home"},
        {installed, tmp / "no-home", installed},
        {ownDir, tmp / "home", ownDir},
    };
    for (const Case& c : cases) {
        test::ScopedEnv home("HOME", c.home.c_str());
        test::ScopedEnv profile("USERPROFILE", c.home.c_str());
        forms.Main().ProgramDir = c.programDir;
        for (const Command& command : {Source(), Target()}) {
            command.field->SetText(PlaceholderText);
            EXPECT_EQ(Click(command, {End(Ending::ClickCancel)}), c.start) << c.programDir << " " << c.home;
        }
    }
}

TEST_F(ChooseCommands, OkWritesTheChosenDirectoryWhateverItHolds)
{
    const std::string unusual = tmp / test::UnusualName();  // the field must keep it exactly
    MakeDirs(test::Join(unusual, "sub"));
    for (const Command& command : {Source(), Target()}) {
        command.field->SetText(unusual);
        EXPECT_EQ(Click(command, {End(Ending::ClickOk)}), unusual);
        EXPECT_EQ(command.field->Text(), unusual) << "the same directory again";

        Click(command, {[&](TFormDirChoose& chooser) {
                            OpenEntry(*chooser.DirectoryListBox1, test::Join(unusual, "sub"), OpenBy::DoubleClick);
                        },
                        End(Ending::ClickOk)});
        EXPECT_EQ(command.field->Text(), test::Join(unusual, "sub"));
    }

    // A program directory that is gone: the set-up fails, and OK empties the field.
    forms.Main().ProgramDir = tmp / "nowhere";
    forms.Main().Edit1->SetText(PlaceholderText);
    EXPECT_EQ(Click(Source(), {End(Ending::ClickOk)}), tmp / "nowhere");
    EXPECT_EQ(forms.Main().Edit1->Text(), "");
    EXPECT_EQ(Click(Source(), {End(Ending::ClickCancel)}), tmp / "nowhere") << "an empty field names no directory";
}

// A whole copy from the window alone: both directories chosen by opening entries in
// the chooser's tree, then "Copy source to target" and the log window closed.
TEST_F(ChooseCommands, WholeCopyIsDrivenFromTheWindowAlone)
{
    const std::string source = tmp / "source";
    const std::string target = tmp / "target";
    const std::string parent = ExtractFileDir(tmp.Path());
    ASSERT_NO_FATAL_FAILURE(MakeCopyTrees(source, target, parent));

    for (const auto& [command, chosen, how] : {std::tuple{Source(), source, OpenBy::DoubleClick},
                                                std::tuple{Target(), target, OpenBy::Enter}}) {
        EXPECT_EQ(Click(command, {[&](TFormDirChoose& chooser) { OpenEntry(*chooser.DirectoryListBox1, parent, how); },
                                  [&](TFormDirChoose& chooser) {
                                      OpenEntry(*chooser.DirectoryListBox1, tmp.Path(), how);
                                  },
                                  [&](TFormDirChoose& chooser) { OpenEntry(*chooser.DirectoryListBox1, chosen, how); },
                                  End(Ending::ClickOk)}),
                  forms.Main().ProgramDir);
        EXPECT_EQ(command.field->Text(), chosen);
    }

    const std::vector<test::ModalSeen> seen = forms.ClickCopy();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().className, "TFormLog") << "the run ends in the log window";
    EXPECT_EQ(test::CompareTrees(source, target), "");
}

// F4 and Alt+Down in a directory field click its Choose button, as they open a
// combo box's list.
TEST_F(ChooseCommands, F4AndAltDownInAFieldOpenItsChooser)
{
    MakeDirs(tmp / "source");
    MakeDirs(tmp / "target");
    Source().field->SetText(tmp / "source");
    Target().field->SetText(tmp / "target");
    for (const Command& command : {Source(), Target()}) {
        for (const auto& [key, modifiers] : {std::pair{test::Key::F4, test::NoModifiers},
                                             std::pair{test::Key::Down, test::AltKey}}) {
            std::string initialDir;
            ModalDismisser dismisser(ActInChooser(
                {[&](TFormDirChoose& chooser) { initialDir = chooser.InitialDir; }, End(Ending::PressEscape)}));
            command.field->SetFocus();
            test::PressKey(key, command.field, modifiers);
            EXPECT_EQ(initialDir, command.field->Text()) << "the chooser of " << command.field->Name();
        }
    }

    // Not elsewhere, not for other keys, and not while the button is disabled (a copy run).
    TFormMain& main = forms.Main();
    ModalDismisser dismisser;
    main.CheckBox1->SetFocus();
    test::PressKey(test::Key::F4, main.CheckBox1);
    main.Edit1->SetFocus();
    test::PressKey(test::Key::Down, main.Edit1);
    test::PressKey(test::Key::F4, main.Edit1, test::ShiftKey);
    main.SpeedButton1->SetEnabled(false);
    test::PressKey(test::Key::F4, main.Edit1);
    test::PressKey(test::Key::Down, main.Edit1, test::AltKey);
    EXPECT_TRUE(dismisser.seen.empty());
}

// Moves the list's selection to the entry for `path` with the arrow keys, then opens it with Enter.
ChooserStep OpenWithKeys(const std::string& path)
{
    return [path](TFormDirChoose& chooser) {
        TDirectoryListBox& list = *chooser.DirectoryListBox1;
        const std::vector<std::string> paths = test::EntryPaths(list);
        const auto found = std::find(paths.begin(), paths.end(), path);
        ASSERT_NE(found, paths.end()) << path;
        const int row = static_cast<int>(found - paths.begin());
        ASSERT_EQ(test::FocusedControl(), &list);
        while (list.SelectedRow() != row) {
            const int before = list.SelectedRow();
            test::PressKey(before < row ? test::Key::Down : test::Key::Up);
            ASSERT_NE(list.SelectedRow(), before) << "the arrow keys are stuck at " << list.EntryAt(before).path;
        }
        test::PressKey(test::Key::Return);
        EXPECT_EQ(list.Directory(), path);
    };
}

// Tab from the drive selector to the list (past "&Ok" and "&Cancel").
void TabToTheList(TFormDirChoose& chooser)
{
    for (int i = 0; i < 3; ++i)
        test::PressKey(test::Key::Tab);
    EXPECT_EQ(test::FocusedControl(), chooser.DirectoryListBox1);
}

void PressAltO(TFormDirChoose&) { test::TypeLetter('o', nullptr, test::AltKey); }

// A whole copy made with the keyboard alone: F4 in each field, the chooser's Tab,
// arrow keys, Enter and Alt+O, Tab to "Copy source to target" and Space on it, and
// Alt+F4 on the log window at the end.
TEST_F(ChooseCommands, WholeCopyIsMadeWithTheKeyboardAlone)
{
    const std::string source = tmp / "source";
    const std::string target = tmp / "target";
    const std::string parent = ExtractFileDir(tmp.Path());
    ASSERT_NO_FATAL_FAILURE(MakeCopyTrees(source, target, parent));
    TFormMain& main = forms.Main();
    ASSERT_TRUE(test::WaitActive(main));
    ASSERT_EQ(test::FocusedControl(), main.Edit1);

    for (const auto& [field, chosen] : {std::pair{main.Edit1, source}, std::pair{main.Edit2, target}}) {
        ModalDismisser dismisser(ActInChooser({TabToTheList, OpenWithKeys(parent), OpenWithKeys(tmp.Path()),
                                               OpenWithKeys(chosen), PressAltO}));
        if (field == main.Edit2)
            test::PressKey(test::Key::Tab);
        ASSERT_EQ(test::FocusedControl(), field);
        test::PressKey(test::Key::F4);
        EXPECT_EQ(field->Text(), chosen);
        ASSERT_TRUE(test::WaitActive(main)) << "the window manager's part: the owner is active again";
    }

    for (int i = 0; i < 5; ++i)  // past the four check boxes
        test::PressKey(test::Key::Tab);
    ASSERT_EQ(test::FocusedControl(), main.Button1);
    ModalDismisser dismisser([](const test::ModalView& modal) {
        if (!dynamic_cast<TFormLog*>(modal.form))
            return false;
        test::PressKey(test::Key::F4, nullptr, test::AltKey);
        return true;
    });
    test::PressKey(test::Key::Space);
    ASSERT_EQ(dismisser.seen.size(), 1u);
    EXPECT_EQ(dismisser.seen[0].className, "TFormLog");
    EXPECT_FALSE(forms.Log().Visible()) << "Alt+F4 closed the log window";
    EXPECT_EQ(test::CompareTrees(source, target), "");
}

}  // namespace
}  // namespace ferrix
