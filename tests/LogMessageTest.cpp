#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "FormTesting.h"
#include "platform/Controls.h"

namespace ferrix {
namespace {

using test::Exists;
using test::FormsFixture;
using test::ModalDismisser;
using test::ReadFile;

TEST(LogMessage, AddsTheLineToTheWindowAndTheFile)
{
    FormsFixture forms;
    forms.Main().LogMessage("first", false);
    forms.Main().LogMessage("second", false);
    EXPECT_EQ(forms.LogTexts(), QStringList({"first", "second"}));
    const QStringList lines = forms.Log().Memo1->toPlainText().split('\n');
    EXPECT_EQ(ReadFile(forms.LogFile()),
              lines[0].toStdString() + "\r\n" + lines[1].toStdString() + "\r\n");
}

// The log window is read-only: it keeps no undo history, which would hold every
// line a second time (and, at 100,000 lines under a tight memory limit, crash).
TEST(LogMessage, TheLogWindowKeepsNoUndoHistory)
{
    FormsFixture forms;
    forms.Main().CheckBox4->setChecked(false);
    for (int i = 0; i < 50; ++i)
        forms.Main().LogMessage("line " + std::to_string(i), false);
    EXPECT_EQ(forms.LogTexts().size(), 50);
    EXPECT_EQ(forms.Log().Memo1->document()->availableUndoSteps(), 0);
}

TEST(LogMessage, WithTheOptionOffTheFileIsLeftAlone)
{
    FormsFixture forms;
    forms.Main().CheckBox4->setChecked(false);
    forms.Main().LogMessage("only in the window", false);
    EXPECT_FALSE(Exists(forms.LogFile()));
    forms.Main().CheckBox4->setChecked(true);
    forms.Main().LogMessage("in both", false);
    EXPECT_EQ(forms.LogTexts(), QStringList({"only in the window", "in both"}));
    EXPECT_EQ(test::WithoutStamp(QString::fromStdString(ReadFile(forms.LogFile()))), "in both\r\n");
}

TEST(LogMessage, TheBoxShowsTheWholeLineAfterItIsLogged)
{
    FormsFixture forms;
    bool loggedFirst = false;
    ModalDismisser dismisser([&](QWidget*) {
        loggedFirst = forms.LogTexts() == QStringList{"shown"} && Exists(forms.LogFile());
        return false;
    });
    forms.Main().LogMessage("shown", true);
    ASSERT_EQ(dismisser.seen.size(), 1u);
    EXPECT_TRUE(loggedFirst) << "window and file come before the box";
    EXPECT_EQ(dismisser.seen[0].text, forms.Log().Memo1->toPlainText());
    EXPECT_EQ(dismisser.seen[0].title, "Ferrix 1.0");
    EXPECT_EQ(dismisser.seen[0].icon, QMessageBox::NoIcon);
}

TEST(LogMessage, ControlCharactersCannotSplitARecord)
{
    FormsFixture forms;
    forms.Main().LogMessage("File a\nforged line could not be copied!", false);
    EXPECT_EQ(forms.LogTexts(), QStringList{"File a\\nforged line could not be copied!"});
    const std::string file = ReadFile(forms.LogFile());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1);
}

TEST(LogMessage, AnUnwritableLogFileChangesNothingElse)
{
    FormsFixture forms;
    test::MakeDirs(forms.LogFile());  // a directory bears the log file's name
    forms.Main().LogMessage("still logged", false);
    EXPECT_EQ(forms.LogTexts(), QStringList{"still logged"});
}

// Lines added while the log window is hidden are laid out only when it is shown:
// it must then look exactly as if each had been laid out when it was added.
TEST(LogWindow, LinesAddedWhileHiddenShowAsUsual)
{
    TFormLog deferred(nullptr), direct(nullptr);
    for (int i = 0; i < 300; ++i) {
        const QString line = QStringLiteral("12/15/26 14:10:21 File /tmp/target/folder%1/%2 exists. Skipping.")
                                 .arg(i % 7)
                                 .arg(QString(i % 13 * 9, QChar('x')));
        AddLine(deferred.Memo1, line);
        direct.Memo1->appendPlainText(line);
    }
    for (TFormLog* log : {&deferred, &direct}) {
        log->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    }
    for (int value : {0, 150, 100000}) {  // top, middle, bottom
        deferred.Memo1->verticalScrollBar()->setValue(value);
        direct.Memo1->verticalScrollBar()->setValue(value);
        EXPECT_EQ(deferred.Memo1->verticalScrollBar()->maximum(), direct.Memo1->verticalScrollBar()->maximum());
        EXPECT_EQ(deferred.Memo1->verticalScrollBar()->value(), direct.Memo1->verticalScrollBar()->value());
        EXPECT_EQ(deferred.Memo1->viewport()->grab().toImage(), direct.Memo1->viewport()->grab().toImage())
            << "scrolled to " << value;
    }
}

}  // namespace
}  // namespace ferrix
