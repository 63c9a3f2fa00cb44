/*
 * Checks the Windows file-system helpers against the real disk. It covers the test program's own
 * file name and folder, the existence tests, and ForceDirectories with mixed separators and paths
 * far past 260 characters. It also covers appending to a file and directory searches in a folder
 * and in drive roots. The disk tests create everything under a TempDir. The search tests read the
 * program's own directory and drive roots as they stand.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>

#include "TempTree.h"
#include "system/DirSearch.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::TempDir;

TEST(FileSystemWindows, ProgramDirectoryComesFromTheModuleFileName)
{
    EXPECT_EQ(NativePaths.separator, '\\');
    const std::string program = ProgramFileName();
    ASSERT_GT(program.size(), 3u);
    // A drive-letter path has ':' and '\\' at positions 1 and 2, right after the letter.
    EXPECT_EQ(program.substr(1, 2), ":\\") << program;
    EXPECT_TRUE(program.ends_with("\\core_tests.exe")) << program;
    EXPECT_TRUE(FileExists(program));
    const std::string dir = ExtractFileDir(program);
    EXPECT_EQ(dir + "\\core_tests.exe", program);
    EXPECT_TRUE(DirectoryExists(dir));
}

// The test program refuses a plain path of 260 characters or more (248 for a new
// folder), as Windows does without its long-path policy.
TEST(FileSystemWindows, PathsLongerThan260Characters)
{
    TempDir tmp;
    // Separators are mixed and a ".." step cancels the 'a' level, so the chain made is
    // tmp\bbb…\ccc…\ddd…. With four 120-character parts the text is at least 500 characters, well
    // past the 248 and 260 limits named above.
    const std::string dir = tmp / (std::string(120, 'a') + "\\..\\" + std::string(120, 'b') + "/" +
                                   std::string(120, 'c') + "\\" + std::string(120, 'd'));
    ASSERT_GE(dir.size(), 500u);
    EXPECT_TRUE(ForceDirectories(dir));
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_TRUE(AppendToFile(dir + "\\log.txt", "one\n"));
    EXPECT_TRUE(AppendToFile(dir + "\\log.txt", "two\n"));
    EXPECT_TRUE(FileExists(dir + "\\log.txt"));
    EXPECT_EQ(test::ReadFile(dir + "\\log.txt"), "one\ntwo\n");
    EXPECT_TRUE(DirectoryExists(tmp / std::string(120, 'b')));
    EXPECT_FALSE(test::Exists(tmp / std::string(120, 'a'))) << "\"..\" takes the level back";
}

TEST(FileSystemWindows, ExistenceTestsAndDirectoryChains)
{
    TempDir tmp;
    test::WriteFile(tmp / "file.txt", "f");
    EXPECT_TRUE(FileExists(tmp / "file.txt"));
    EXPECT_FALSE(DirectoryExists(tmp / "file.txt"));
    EXPECT_TRUE(DirectoryExists(tmp.Path()));
    EXPECT_FALSE(FileExists(tmp.Path()));
    EXPECT_TRUE(DirectoryExists("C:\\"));
    EXPECT_FALSE(FileExists(""));

    // The trailing separator and the mix of '\\' and '/' must still give the same three nested
    // folders that the next line checks.
    EXPECT_TRUE(ForceDirectories(tmp / "a\\b/c\\"));
    EXPECT_TRUE(DirectoryExists(tmp / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(tmp / "a/b/c")) << "an existing chain";
    // A chain that would have to pass through an existing file cannot be made, so the call reports
    // failure.
    EXPECT_FALSE(ForceDirectories(tmp / "file.txt/below"));
    EXPECT_TRUE(ForceDirectories("C:\\")) << "a drive root exists";
}

// A folder's search returns "." and ".." (the listing skips them by their leading
// dot); a drive root has neither. The directory bit marks directories.
TEST(FileSystemWindows, DotEntriesInFoldersButNotInDriveRoots)
{
    const std::string programDir = ExtractFileDir(ProgramFileName());
    DirSearch folder;
    ASSERT_TRUE(folder.Open(programDir)) << programDir;
    std::vector<std::pair<std::string, bool>> entries;
    DirEntry entry;
    while (folder.Next(entry))
        if (entry.name == "." || entry.name == ".." || entry.name == "core_tests.exe")
            entries.emplace_back(entry.name, entry.IsDirectory());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{{".", true}, {"..", true}, {"core_tests.exe", false}}));

    // The second root is the program's own drive, the first three characters of its directory such
    // as "D:\", so roots other than C: are covered too.
    for (const std::string& root : {std::string("C:\\"), programDir.substr(0, 3)}) {
        DirSearch search;
        ASSERT_TRUE(search.Open(root)) << root;
        bool dots = false, directories = false;
        while (search.Next(entry)) {
            // Both flags accumulate over every entry, so a single match anywhere in the root is
            // enough to set them.
            dots = dots || entry.name == "." || entry.name == "..";
            directories = directories || entry.IsDirectory();
        }
        EXPECT_FALSE(dots) << root;
        EXPECT_TRUE(directories) << root;
    }
}

}  // namespace
}  // namespace ferrix
