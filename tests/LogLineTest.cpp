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
