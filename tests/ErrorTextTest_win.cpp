// Error texts on Windows are the system's own, for the very error that occurred.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <set>
#include <string>

#include "TempTree.h"
#include "system/DirSearch.h"
#include "system/ErrorText.h"
#include "system/Utf16_win.h"
#include "WindowsMessage_win.h"
#include "system/WinError_win.h"

namespace ferrix {
namespace {

using test::WindowsMessage;

// Errors that share an errno value keep their own words: a sharing violation is not
// "access denied", a drive that is not ready is not a generic I/O error.
TEST(ErrorTextWindows, TheErrorsUsersMeetKeepTheirOwnWords)
{
    const DWORD errors[] = {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_ACCESS_DENIED, ERROR_NOT_READY,
                            ERROR_PATH_NOT_FOUND,    ERROR_FILE_NOT_FOUND, ERROR_INVALID_DRIVE, ERROR_DISK_FULL,
                            ERROR_WRITE_PROTECT,     ERROR_BAD_NETPATH};
    std::set<std::string> texts;
    for (const DWORD code : errors) {
        const std::string expected = WindowsMessage(code);
        ASSERT_FALSE(expected.empty()) << code;
        EXPECT_EQ(ErrorText(ErrnoOfWin32(code)), expected) << code;
        texts.insert(expected);
    }
    EXPECT_EQ(texts.size(), std::size(errors));
}

// An errno value the layer set itself, with no Windows error behind it, still reads
// as Windows says it; so does one whose last Windows error was another errno value.
TEST(ErrorTextWindows, AnErrnoValueWithoutItsWindowsErrorReadsAsWindowsSaysIt)
{
    ErrnoOfWin32(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ErrorText(ENOENT), WindowsMessage(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ErrorText(ENOSPC), WindowsMessage(ERROR_DISK_FULL));
    EXPECT_EQ(ErrorText(EIO), WindowsMessage(ERROR_GEN_FAILURE));
}

// A real failure: a folder that another program holds without sharing cannot be read.
TEST(ErrorTextWindows, AFolderHeldWithoutSharingSaysSo)
{
    test::TempDir tmp;
    const std::string held = tmp / "held";
    ASSERT_TRUE(CreateDirectoryW(ToUtf16(held).c_str(), nullptr));
    const HANDLE holder = CreateFileW(ToUtf16(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    DirSearch search;
    const bool opened = search.Open(held);
    const int error = errno;
    CloseHandle(holder);
    ASSERT_FALSE(opened);
    EXPECT_EQ(ErrorText(error), WindowsMessage(ERROR_SHARING_VIOLATION));
}

}  // namespace
}  // namespace ferrix
