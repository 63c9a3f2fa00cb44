#include <gtest/gtest.h>
#include <windows.h>

#include "TempTree.h"
#include "log/LogLine.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::TempDir;

// The user's locale and time zone come from outside the program: ctest starts the
// tests with TZ=UTC and LC_ALL=C.UTF-8, which Wine turns into UTC and English (US).
TEST(LogLineWindows, StampsTheTextWithTheUsersShortDateAndTime)
{
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, 0) << "run with TZ=UTC";
    ASSERT_EQ(GetUserDefaultLCID(), 0x0409u) << "run with LC_ALL=C.UTF-8 (English, United States)";
    const std::time_t moment = 1265205909;  // 3 February 2010, 14:05:09 UTC
    EXPECT_EQ(MakeLogLine(moment, "12 of 15 files copied."), "2/3/2010 2:05:09 PM 12 of 15 files copied.");
    EXPECT_EQ(MakeLogLine(1277906400, "x"), "6/30/2010 2:00:00 PM x") << "a summer date";
}

// The program's text is UTF-8 whatever the ANSI code page (1252 under Wine's English
// locale): names outside that code page stay as they are, and bytes that are no UTF-8
// (which no name from the system can hold) are escaped like control bytes.
TEST(LogLineWindows, TextIsUtf8WhateverTheAnsiCodePage)
{
    ASSERT_EQ(GetACP(), 1252u);
    EXPECT_EQ(EscapeControlChars("\xce\xba\xce\xb1\xcf\x86\xce\xad \xe7\x8c\xab.txt"),
              "\xce\xba\xce\xb1\xcf\x86\xce\xad \xe7\x8c\xab.txt");
    EXPECT_EQ(EscapeControlChars("caf\xe9\x1b\n"), "caf\\xE9\\x1B\\n");
}

TEST(LogLineWindows, LogFileSitsBesideTheProgram)
{
    EXPECT_EQ(LogFilePath("C:\\Tools"), "C:\\Tools\\Ferrix-log.txt");
    EXPECT_EQ(LogFilePath("\\\\server\\share"), "\\\\server\\share\\Ferrix-log.txt");
    EXPECT_EQ(LogFilePath("C:\\"), "C:\\\\Ferrix-log.txt") << "the program directory is used unchanged";
}

// The whole way: the program's own directory from GetModuleFileNameW, the log
// file there, records with CR LF.
TEST(LogLineWindows, WritesTheLogFileInTheProgramDirectory)
{
    const std::string path = LogFilePath(ExtractFileDir(ProgramFileName()));
    DeleteFileA(path.c_str());
    AppendLogRecord(path, "first");
    AppendLogRecord(path, "second");
    const std::string content = ReadFile(path);
    DeleteFileA(path.c_str());
    EXPECT_EQ(content, "first\r\nsecond\r\n");
}

TEST(LogLineWindows, ReadOnlyLogFileStaysUnchanged)
{
    TempDir tmp;
    const std::string path = LogFilePath(tmp.Path());
    test::WriteFile(path, "kept\r\n", 0444);
    AppendLogRecord(path, "refused");
    EXPECT_EQ(ReadFile(path), "kept\r\n");
}

}  // namespace
}  // namespace ferrix
