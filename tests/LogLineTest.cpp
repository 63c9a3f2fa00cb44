#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempTree.h"
#include "log/LogLine.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::TempDir;

// The C locale and UTC, so that a fixed moment gives a fixed line.
class LogLine : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(LogLine, StampsTheTextWithLocalDateAndTime)
{
    const std::time_t moment = 1265205909;  // 3 February 2010, 14:05:09 UTC
    EXPECT_EQ(MakeLogLine(moment, "12 of 15 files copied."), "02/03/10 14:05:09 12 of 15 files copied.");
    EXPECT_EQ(MakeLogLine(moment, ""), "02/03/10 14:05:09 ") << "an empty text ends with the space";
}

TEST_F(LogLine, ControlCharactersAndBrokenUtf8AreEscaped)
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
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // valid UTF-8 stays
        {"caf\xe9", "caf\\xE9"},         // a Latin-1 byte does not
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xc3", "\\xC3"},
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate is not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

TEST_F(LogLine, LogFileSitsBesideTheProgram)
{
    EXPECT_EQ(LogFilePath("/opt/ferrix"), "/opt/ferrix/Ferrix-log.txt");
    EXPECT_EQ(LogFilePath("/"), "//Ferrix-log.txt") << "the program directory is used unchanged";
}

TEST_F(LogLine, RecordsAreAppendedWithCrLf)
{
    TempDir tmp;
    const std::string path = LogFilePath(tmp.Path());
    AppendLogRecord(path, "first");
    EXPECT_EQ(ReadFile(path), "first\r\n");
    AppendLogRecord(path, "second");
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
}

TEST_F(LogLine, UnwritableLogPathsFailSilently)
{
    TempDir tmp;
    test::MakeDirs(tmp / "Ferrix-log.txt");
    AppendLogRecord(tmp / "Ferrix-log.txt", "into a directory");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    AppendLogRecord(tmp / "fifo", "into a FIFO nobody reads");  // must not block
    AppendLogRecord(tmp / "missing/dir/log", "below a missing directory");
    EXPECT_EQ(test::TreeListing(tmp.Path()), (std::vector<std::string>{"Ferrix-log.txt/", "fifo"}));
}

}  // namespace
}  // namespace ferrix
