#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

#include "TempTree.h"
#include "copy/ListFiles.h"
#include "system/DirSearch.h"
#include "system/FileSystem.h"

namespace ferrix {
namespace {

std::vector<std::string> Listed(const std::string& dir, std::vector<std::string>& unreadable)
{
    FileList list;
    ListFiles(list, dir, "*.*", true, &unreadable);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.Count(); ++i)
        paths.emplace_back(list[i]);
    return paths;
}

// A drive root has no "." and "..": when it is empty, its search finds nothing at
// all, which is an empty directory and not one that cannot be read. Its files are
// named with the root's one backslash. ctest maps the drive to an empty folder.
TEST(ListFilesWindows, DriveRootsEmptyAndFilled)
{
    const char* drive = std::getenv("FERRIX_EMPTY_DRIVE");
    if (!drive || !*drive)
        GTEST_SKIP() << "no empty drive given in FERRIX_EMPTY_DRIVE";
    const std::string root = std::string(drive) + "\\";
    ASSERT_TRUE(DirectoryExists(root)) << root;
    std::vector<std::string> unreadable;
    EXPECT_TRUE(Listed(root, unreadable).empty());
    EXPECT_TRUE(unreadable.empty());
    DirSearch search;
    ASSERT_TRUE(search.Open(root));
    DirEntry entry;
    EXPECT_FALSE(search.Next(entry));

    test::WriteFile(root + "a.txt", "a");
    test::WriteFile(root + "sub\\b.txt", "b");
    const std::vector<std::string> listed = Listed(root, unreadable);
    DeleteFileA((root + "sub\\b.txt").c_str());
    RemoveDirectoryA((root + "sub").c_str());
    DeleteFileA((root + "a.txt").c_str());
    EXPECT_EQ(listed, (std::vector<std::string>{root + "sub\\b.txt", root + "a.txt"}));
    EXPECT_TRUE(unreadable.empty());
}

}  // namespace
}  // namespace ferrix
