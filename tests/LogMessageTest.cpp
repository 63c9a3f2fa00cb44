/*
 * Tests the main form's LogMessage through FormsFixture. Each call adds one stamped line to the
 * log window. When CheckBox4 is checked, the same line goes to the log file, ended by "\r\n". When
 * the second argument is true, a message box follows that shows the whole line as plain text. The
 * tests read the window text both with and without stamps (LogTexts, LogLines), read the file, and
 * record any boxes with ModalDismisser.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>

#include "FormTesting.h"
#include "log/LogLine.h"
#include "system/LocalTime.h"
#include "system/LogLocation.h"
#include "ui/Application.h"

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
    // The file holds the window's stamped lines unchanged, each one followed by "\r\n".
    EXPECT_EQ(ReadFile(forms.LogFile()), lines[0] + "\r\n" + lines[1] + "\r\n");
}

TEST(LogMessage, WithTheOptionOffTheFileIsLeftAlone)
{
    FormsFixture forms;
    // Unchecking CheckBox4 stops the file from being created at all, not only from being written
    // to.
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
    // The handler runs while the box is open, so it sees whether the window and the file already
    // held the line at that moment.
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

// One call is one line everywhere: a name's line breaks, of any kind, are escaped.
TEST(LogMessage, ControlCharactersCannotSplitARecord)
{
    FormsFixture forms;
    // The cases are a line feed and the separators U+2028, U+2029 and U+0085. Each one is shown as
    // a backslash escape instead of starting a new line.
    const std::pair<const char*, const char*> cases[] = {
        {"File a\nforged line could not be copied!", "File a\\nforged line could not be copied!"},
        {"File a\u2028forged line", "File a\\u2028forged line"},
        {"File a\u2029forged paragraph", "File a\\u2029forged paragraph"},
        {"File a\u0085forged line", "File a\\u0085forged line"},
    };
    Lines expected;
    for (const auto& [text, shown] : cases) {
        forms.Main().LogMessage(text, false);
        expected.push_back(shown);
    }
    EXPECT_EQ(forms.LogTexts(), expected) << "one window line per message";
    const std::string file = ReadFile(forms.LogFile());
    // Four messages give exactly four newlines, one for each record's own "\r\n", so no escaped
    // character added a line.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);
}

// The message box and the error box show their text as it is: markup in a name is
// no markup there.
TEST(LogMessage, BoxesShowTheirTextAsPlainText)
{
    FormsFixture forms;
    ModalDismisser dismisser;
    forms.Main().LogMessage("Source path not found: /tmp/<b>x</b>&amp;<br>y", true);
    // The error box shows the exception's message as given, with its tags intact.
    TApplication::Instance()->ShowException(std::runtime_error("Cannot open <i>dir</i>: No such file"));
    ASSERT_EQ(dismisser.seen.size(), 2u);
    EXPECT_EQ(dismisser.seen[0].text, forms.LogLines().back());
    EXPECT_EQ(test::WithoutStamp(dismisser.seen[0].text), "Source path not found: /tmp/<b>x</b>&amp;<br>y");
    EXPECT_EQ(dismisser.seen[1].text, "Cannot open <i>dir</i>: No such file");
}

// The stamp is the time of the call: between the clock's readings before and after it.
TEST(LogMessage, TheStampIsTheTimeOfTheCall)
{
    FormsFixture forms;
    const std::time_t before = std::time(nullptr);
    forms.Main().LogMessage("now", false);
    const std::time_t after = std::time(nullptr);
    const std::string line = forms.LogLines().back();
    Lines stamps;
    // The loop builds one candidate line for each second from before to after, so a clock tick
    // during the call still matches.
    for (std::time_t moment = before; moment <= after; ++moment)
        stamps.push_back(LocalDateTimeText(moment) + " now");
    EXPECT_TRUE(test::Contains(stamps, line)) << line << " was not logged between " << stamps.front() << " and "
                                              << stamps.back();
}

TEST(LogMessage, AnInstalledProgramLogsIntoTheUsersStateDirectory)
{
    FormsFixture forms;
    test::TempDir state;
    test::ScopedEnv xdgState("XDG_STATE_HOME", state.Path().c_str());
    // Both variables point at the same temporary directory, so the state directory lands there on
    // either platform.
    test::ScopedEnv localAppData("LOCALAPPDATA", state.Path().c_str());
    const std::string besideProgram = LogFilePath(test::InstalledProgramDir());
    // A log file that was already beside the program is not held against this call.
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
    // A directory with the log file's name makes the file impossible to open, yet the window still
    // gets the line.
    test::MakeDirs(forms.LogFile());  // a directory bears the log file's name
    forms.Main().LogMessage("still logged", false);
    EXPECT_EQ(forms.LogTexts(), Lines{"still logged"});
}

}  // namespace
}  // namespace ferrix
