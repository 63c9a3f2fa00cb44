// The log window's memo: every line kept as it was added, in any number, cheaply;
// scrolled, selected and copied as a person does it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FormTesting.h"

namespace ferrix {
namespace {

using test::Lines;

// The memo of a log window of its own, hidden as the program keeps it until a run ends.
class Memo : public testing::Test {
protected:
    TFormLog log{nullptr};
    TMemo& memo = *log.Memo1;

    Lines AllLines() const
    {
        Lines lines;
        for (int i = 0; i < memo.LineCount(); ++i)
            lines.push_back(memo.Line(i));
        return lines;
    }
    void Show()
    {
        log.Show();
        ASSERT_TRUE(test::WaitShown(log));
        memo.SetFocus();
    }
};

TEST_F(Memo, KeepsEveryLineAsItWasAdded)
{
    const struct {
        const char* added;
        Lines kept;
    } table[] = {
        {"plain text", {"plain text"}},
        {"", {""}},
        {"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80", {"Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x98\x80"}},
        {"bad \xFF byte \xC3", {"bad \xEF\xBF\xBD byte \xEF\xBF\xBD"}},  // kept as replacement characters
        {"two\nlines", {"two", "lines"}},
        {"crlf\r\nends\n", {"crlf", "ends", ""}},
    };
    Lines expected;
    for (const auto& row : table) {
        memo.AddLine(row.added);
        expected.insert(expected.end(), row.kept.begin(), row.kept.end());
        EXPECT_EQ(AllLines(), expected) << "after adding \"" << row.added << "\"";
    }
    EXPECT_EQ(memo.Line(-1), "");
    EXPECT_EQ(memo.Line(memo.LineCount()), "");
}

// A million lines (a run that skipped a million files) take their bytes and at most
// 16 more each, and are all there at once.
TEST_F(Memo, HoldsAMillionLinesInTheirBytesAndSixteenMoreEach)
{
    constexpr int kLines = 1'000'000;
    const auto lineFor = [](int i) {
        return "12/15/26 14:10:21 File /target/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) +
               ".txt exists. Skipping.";
    };
    for (int i = 0; i < kLines; ++i)
        memo.AddLine(lineFor(i));
    ASSERT_EQ(memo.LineCount(), kLines);
    for (const int i : {0, 1, 65'535, 499'999, kLines - 1})
        EXPECT_EQ(memo.Line(i), lineFor(i));
    const LineStore& store = *memo.Lines();
    EXPECT_LE(store.MemoryUsed(), store.Bytes() + 16u * kLines)
        << store.MemoryUsed() - store.Bytes() << " bytes beyond the lines' own";
}

// Whenever the log window is shown it opens at its last line, its cursor there, also
// after the user scrolled away from it the last time.
TEST_F(Memo, OpensAtItsLastLineWheneverShown)
{
    for (int i = 0; i < 500; ++i)
        memo.AddLine("line " + std::to_string(i));
    Show();
    EXPECT_TRUE(test::ShowsItsEnd(memo));
    test::ScrollMemo(memo, 0);
    EXPECT_FALSE(test::ShowsItsEnd(memo));
    log.Hide();
    Show();
    EXPECT_TRUE(test::ShowsItsEnd(memo));
    test::PressKey(test::Key::Home, &memo, test::ShiftKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "line 499") << "the cursor was at the end of the last line";
}

TEST_F(Memo, SelectAllAndCopyPutEveryLineOnTheClipboard)
{
    const Lines lines = {"first", "", "third \xE2\x82\xAC", "fourth"};
    for (const std::string& line : lines)
        memo.AddLine(line);
    Show();
    test::TypeLetter('a', &memo, test::ControlKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "first\n\nthird \xE2\x82\xAC\nfourth");
}

// Opened, the log window's text has the keyboard focus: Ctrl+A and Ctrl+C copy at once.
TEST_F(Memo, TheOpenedWindowsTextHasTheFocus)
{
    memo.AddLine("only line");
    log.Show();
    ASSERT_TRUE(test::WaitActive(log));
    EXPECT_EQ(test::FocusedControl(), &memo);
    test::TypeLetter('a', nullptr, test::ControlKey);
    test::TypeLetter('c', nullptr, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "only line");
}

TEST_F(Memo, DraggingSelectsFromThePressToTheRelease)
{
    memo.AddLine("alpha beta");
    memo.AddLine("gamma delta");
    memo.AddLine("epsilon");
    Show();
    const struct {
        int fromLine, fromColumn, toLine, toColumn;
        const char* copied;
    } table[] = {
        {0, 6, 0, 9, "bet"},
        {0, 6, 1, 5, "beta\ngamma"},
        {2, 3, 0, 2, "pha beta\ngamma delta\neps"},  // upwards
    };
    for (const auto& drag : table) {
        test::DragSelect(memo, drag.fromLine, drag.fromColumn, drag.toLine, drag.toColumn);
        test::TypeLetter('c', &memo, test::ControlKey);
        EXPECT_EQ(test::ClipboardText(), drag.copied);
    }
}

TEST_F(Memo, ShiftAndTheArrowKeysSelectFromTheClickedPlace)
{
    memo.AddLine("one two");
    memo.AddLine("three");
    Show();
    test::ClickAt(memo, 0, 4);
    test::PressKey(test::Key::Right, &memo, test::ShiftKey);
    test::PressKey(test::Key::Right, &memo, test::ShiftKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "tw");
    test::PressKey(test::Key::Down, &memo, test::ShiftKey);
    test::PressKey(test::Key::End, &memo, test::ShiftKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "two\nthree");
    test::PressKey(test::Key::Home, &memo);  // without Shift: the selection is gone
    test::PressKey(test::Key::Left, &memo, test::ShiftKey);
    test::TypeLetter('c', &memo, test::ControlKey);
    EXPECT_EQ(test::ClipboardText(), "\n") << "the line break before the line";
}

// Ctrl with the arrow keys steps by words alike on every system: to the start of the
// next word, over a path's separators one at a time, past a line's end to the next line.
TEST_F(Memo, ControlAndTheArrowsStepByWords)
{
    memo.AddLine("Copy C:\\dir\\file_1.txt  failed");
    memo.AddLine("next");
    Show();
    const struct {
        int column;
        test::Key key;
        int presses;
        const char* copied;
    } table[] = {
        {0, test::Key::Right, 1, "Copy "},
        {0, test::Key::Right, 3, "Copy C:"},
        {5, test::Key::Right, 5, "C:\\dir\\"},
        {19, test::Key::Right, 1, "txt  "},
        {24, test::Key::Right, 2, "failed\n"},
        {30, test::Key::Left, 2, "txt  failed"},
        {18, test::Key::Left, 1, "file_1"},
    };
    for (const auto& row : table) {
        test::ClickAt(memo, 0, row.column);
        for (int i = 0; i < row.presses; ++i)
            test::PressKey(row.key, &memo, test::ControlKey | test::ShiftKey);
        test::TypeLetter('c', &memo, test::ControlKey);
        EXPECT_EQ(test::ClipboardText(), row.copied) << "from column " << row.column;
    }
}

}  // namespace
}  // namespace ferrix
