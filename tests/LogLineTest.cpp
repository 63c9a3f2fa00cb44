#include <gtest/gtest.h>

#include "TempTree.h"
#include "log/LogLine.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(LogLine, AnEmptyTextEndsWithTheSpaceAfterTheTime)
{
    const std::time_t moment = 1265205909;
    const std::string empty = MakeLogLine(moment, "");
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.back(), ' ');
    EXPECT_EQ(MakeLogLine(moment, "12 of 15 files copied."), empty + "12 of 15 files copied.");
}

TEST(LogLine, ControlCharactersAreEscaped)
{
    struct Case {
        const char* text;
        const char* escaped;
    } const cases[] = {
        {"plain text", "plain text"},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"esc\x1b[31m", "esc\\x1B[31m"},
        {"del\x7f", "del\\x7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8, or two ANSI characters
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

// A character that ends a line anywhere it is shown is escaped too, so that one
// record stays one line in the log window.
TEST(LogLine, LineAndParagraphSeparatorsAreEscaped)
{
    struct Case {
        const char* text;
        const char* escaped;
    } const cases[] = {
        {"a\xe2\x80\xa8" "b", "a\\u2028b"},  // line separator
        {"a\xe2\x80\xa9" "b", "a\\u2029b"},  // paragraph separator
        {"a\xc2\x85" "b", "a\\u0085b"},       // next line, a C1 control
        {"a\xc2\x9f\xc2\xa0" "b", "a\\u009F\xc2\xa0" "b"},  // the last C1 control; a no-break space stays
        {"\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},  // the neighbours stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

TEST(LogLine, RecordsAreAppendedWithCrLf)
{
    TempDir tmp;
    const std::string path = LogFilePath(tmp.Path());
    AppendLogRecord(path, "first");
    EXPECT_EQ(ReadFile(path), "first\r\n");
    AppendLogRecord(path, "second");
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
}

TEST(LogLine, UnwritableLogPathsFailSilently)
{
    TempDir tmp;
    test::MakeDirs(tmp / "Ferrix-log.txt");
    AppendLogRecord(tmp / "Ferrix-log.txt", "into a directory");
    AppendLogRecord(tmp / "missing/dir/log", "below a missing directory");
    EXPECT_EQ(test::TreeListing(tmp.Path()), std::vector<std::string>{"Ferrix-log.txt/"});
}

}  // namespace
}  // namespace ferrix
