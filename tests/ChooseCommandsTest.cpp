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
    test::WriteFile(test::Join(source, "a.txt"), "alpha");
    test::WriteFile(test::Join(source, "sub/b.txt"), "beta");
    MakeDirs(target);
    const std::string parent = ExtractFileDir(tmp.Path());
    ASSERT_EQ(forms.Main().ProgramDir.rfind(IncludeTrailingSeparator(parent), 0), 0u)
        << "both temporary directories share a parent";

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

}  // namespace
}  // namespace ferrix
