#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "FormTesting.h"
#include "log/LogLine.h"
#include "system/LogLocation.h"

namespace ferrix {
namespace {

using test::Exists;
using test::FormsFixture;
using test::Lines;
using test::ModalDismisser;
using test::ReadFile;

TEST(LogMessage, AddsTheLineToTheWindowAndTheFile)
{
    FormsFixture forms;
    forms.Main().LogMessage("first", false);
    forms.Main().LogMessage("second", false);
    EXPECT_EQ(forms.LogTexts(), (Lines{"first", "second"}));
    const Lines lines = forms.LogLines();
    EXPECT_EQ(ReadFile(forms.LogFile()), lines[0] + "\r\n" + lines[1] + "\r\n");
}

TEST(LogMessage, WithTheOptionOffTheFileIsLeftAlone)
{
    FormsFixture forms;
    forms.Main().CheckBox4->SetChecked(false);
    forms.Main().LogMessage("only in the window", false);
    EXPECT_FALSE(Exists(forms.LogFile()));
    forms.Main().CheckBox4->SetChecked(true);
    forms.Main().LogMessage("in both", false);
    EXPECT_EQ(forms.LogTexts(), (Lines{"only in the window", "in both"}));
    EXPECT_EQ(test::WithoutStamp(ReadFile(forms.LogFile())), "in both\r\n");
}

TEST(LogMessage, TheBoxShowsTheWholeLineAfterItIsLogged)
{
    FormsFixture forms;
    bool loggedFirst = false;
    ModalDismisser dismisser([&](const test::ModalView&) {
        loggedFirst = forms.LogTexts() == Lines{"shown"} && Exists(forms.LogFile());
        return false;
    });
    forms.Main().LogMessage("shown", true);
    ASSERT_EQ(dismisser.seen.size(), 1u);
    EXPECT_TRUE(loggedFirst) << "window and file come before the box";
    EXPECT_EQ(dismisser.seen[0].text, forms.LogLines().back());
    EXPECT_EQ(dismisser.seen[0].title, "Ferrix 1.0");
    EXPECT_EQ(dismisser.seen[0].icon, test::BoxIcon::None);
}

TEST(LogMessage, ControlCharactersCannotSplitARecord)
{
    FormsFixture forms;
    forms.Main().LogMessage("File a\nforged line could not be copied!", false);
    EXPECT_EQ(forms.LogTexts(), Lines{"File a\\nforged line could not be copied!"});
    const std::string file = ReadFile(forms.LogFile());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1);
}

TEST(LogMessage, AnInstalledProgramLogsIntoTheUsersStateDirectory)
{
    FormsFixture forms;
    test::TempDir state;
    test::ScopedEnv xdgState("XDG_STATE_HOME", state.Path().c_str());
    test::ScopedEnv localAppData("LOCALAPPDATA", state.Path().c_str());
    const std::string besideProgram = LogFilePath(test::InstalledProgramDir());
    const bool wasThere = Exists(besideProgram);
    forms.Main().ProgramDir = test::InstalledProgramDir();
    forms.Main().LogMessage("from the installed program", false);
    const bool writtenBeside = !wasThere && Exists(besideProgram);
    if (writtenBeside)
        std::remove(besideProgram.c_str());
    EXPECT_FALSE(writtenBeside) << "nothing is written where the program is installed";
    const std::string path = LogFilePath(UserStateDir());
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(test::WithoutStamp(ReadFile(path)), "from the installed program\r\n");
}

TEST(LogMessage, AnUnwritableLogFileChangesNothingElse)
{
    FormsFixture forms;
    test::MakeDirs(forms.LogFile());  // a directory bears the log file's name
    forms.Main().LogMessage("still logged", false);
    EXPECT_EQ(forms.LogTexts(), Lines{"still logged"});
}

}  // namespace
}  // namespace ferrix
