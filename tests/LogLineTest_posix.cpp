#include <clocale>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempTree.h"
#include "log/LogLine.h"

namespace ferrix {
namespace {

using test::Exists;
using test::ReadFile;
using test::TempDir;

// The C locale and UTC, so that a fixed moment gives a fixed line; both again afterwards.
class LogLinePosix : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        std::setlocale(LC_ALL, "C");
    }
    void TearDown() override { SetUp(); }
};

TEST_F(LogLinePosix, StampsTheTextWithLocalDateAndTime)
{
    const std::time_t moment = 1265205909;  // 3 February 2010, 14:05:09 UTC
    EXPECT_EQ(MakeLogLine(moment, "12 of 15 files copied."), "02/03/10 14:05:09 12 of 15 files copied.");
}

// Lines of the same second share their date and time, but not across another time zone.
TEST_F(LogLinePosix, TheSameMomentInAnotherTimeZoneIsWrittenAnew)
{
    const std::time_t moment = 1265205909;
    EXPECT_EQ(MakeLogLine(moment, "a"), "02/03/10 14:05:09 a");
    EXPECT_EQ(MakeLogLine(moment, "b"), "02/03/10 14:05:09 b");
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(MakeLogLine(moment, "c"), "02/03/10 23:05:09 c");
    EXPECT_EQ(MakeLogLine(moment + 1, "e"), "02/03/10 23:05:10 e");
}

TEST_F(LogLinePosix, BytesThatAreNotUtf8AreEscaped)
{
    struct Case {
        const char* text;
        const char* escaped;
    } const cases[] = {
        {"caf\xe9", "caf\\xE9"},  // a Latin-1 byte
        {"\xc3", "\\xC3"},        // a sequence cut short
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\xc0\xaf", "\\xC0\\xAF"},  // an overlong "/"
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

// The stamp is local time in the user's formats: a zone east of UTC (given as a
// POSIX rule, which needs no time-zone data), in the C locale and in German.
TEST_F(LogLinePosix, StampsWithTheUsersZoneAndFormats)
{
    setenv("TZ", "FER-5:30", 1);
    tzset();
    const std::time_t moment = 1265205909;  // 3 February 2010, 14:05:09 UTC, 19:35:09 there
    EXPECT_EQ(MakeLogLine(moment, "x"), "02/03/10 19:35:09 x");
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is missing: the test set-up generates it with localedef";
    EXPECT_EQ(MakeLogLine(moment, "x"), "03.02.2010 19:35:09 x");
    EXPECT_EQ(MakeLogLine(1265238000, "x"), "04.02.2010 04:30:00 x") << "the next day there, still the 3rd in UTC";
    std::setlocale(LC_ALL, "C");
}

TEST_F(LogLinePosix, LogFileSitsBesideTheProgram)
{
    EXPECT_EQ(LogFilePath("/opt/ferrix"), "/opt/ferrix/Ferrix-log.txt");
    EXPECT_EQ(LogFilePath("/"), "//Ferrix-log.txt") << "the program directory is used unchanged";
}

// How many descriptors of this process refer to the file at `path`.
int OpenDescriptorsOf(const std::string& path)
{
    struct stat file;
    if (stat(path.c_str(), &file) != 0)
        return 0;
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (const dirent* entry = readdir(fds)) {
        struct stat st;
        const std::string fd = std::string("/proc/self/fd/") + entry->d_name;
        if (entry->d_name[0] != '.' && stat(fd.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            ++count;
    }
    closedir(fds);
    return count;
}

// A run's records go through one descriptor, held from the first record to the end.
TEST_F(LogLinePosix, ARunsLogFileIsHeldOpenBetweenRecords)
{
    TempDir tmp;
    const std::string path = LogFilePath(tmp.Path());
    LogFile log;
    log.Append(path, "first");
    log.Append(path, "second");
    EXPECT_EQ(OpenDescriptorsOf(path), 1);
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
    log.Close();
    EXPECT_EQ(OpenDescriptorsOf(path), 0);
}

// The user removes, renames or replaces the held log file during a run: the next
// record goes to the path, as it did when each record opened the file, and a link
// planted there is not written through.
TEST_F(LogLinePosix, ARecordFollowsTheLogFilesPathDuringARun)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> change;
        std::vector<std::string> listing;  // of the directory afterwards
        const char* atPath;                 // the log file's content afterwards
    } const cases[] = {
        {"removed", [](const std::string& dir) { ASSERT_EQ(unlink((dir + "/Ferrix-log.txt").c_str()), 0); },
         {"Ferrix-log.txt"}, "second\r\n"},
        {"renamed",
         [](const std::string& dir) {
             ASSERT_EQ(rename((dir + "/Ferrix-log.txt").c_str(), (dir + "/old.txt").c_str()), 0);
         },
         {"Ferrix-log.txt", "old.txt"}, "second\r\n"},
        {"replaced by a link",
         [](const std::string& dir) {
             ASSERT_EQ(rename((dir + "/Ferrix-log.txt").c_str(), (dir + "/old.txt").c_str()), 0);
             ASSERT_EQ(symlink("old.txt", (dir + "/Ferrix-log.txt").c_str()), 0);
         },
         {"Ferrix-log.txt", "old.txt"}, "first\r\n"},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        const std::string path = LogFilePath(tmp.Path());
        LogFile log;
        log.Append(path, "first");
        c.change(tmp.Path());
        log.Append(path, "second");
        EXPECT_EQ(test::TreeListing(tmp.Path()), c.listing) << c.name;
        EXPECT_EQ(ReadFile(path), c.atPath) << c.name;
        if (Exists(tmp / "old.txt")) {
            EXPECT_EQ(ReadFile(tmp / "old.txt"), "first\r\n") << c.name;
        }
    }
}

TEST_F(LogLinePosix, AFifoIsNeverWaitedFor)
{
    TempDir tmp;
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);
    AppendLogRecord(tmp / "fifo", "into a FIFO nobody reads");  // must not block
    EXPECT_EQ(test::TreeListing(tmp.Path()), std::vector<std::string>{"fifo"});
}

}  // namespace
}  // namespace ferrix
