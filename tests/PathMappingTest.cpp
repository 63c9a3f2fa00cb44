/*
 * Checks that PathMapping, built from a source root, a target root and a path style, turns a path
 * below the source into the same relative path below the target. The POSIX and Windows styles are
 * checked separately, so both can run on either system; the cases cover roots with and without a
 * trailing separator, root directories and UNC shares.
 */
#include <gtest/gtest.h>

#include "copy/PathMapping.h"

namespace ferrix {
namespace {

struct MappingCase {
    const char* source;
    const char* target;
    const char* sourcePath;
    const char* targetPath;
};

TEST(PathMapping, PosixPaths)
{
    // When either root is "/" itself, the joint must neither double nor lose a separator:
    // "/sub/b.txt" under "/" maps to "/backup/sub/b.txt", and "/data/sub/b.txt" maps under "/" to
    // "/sub/b.txt".
    const MappingCase cases[] = {
        {"/data", "/backup", "/data/sub/a.txt", "/backup/sub/a.txt"},
        {"/data", "/backup", "/data/b.txt", "/backup/b.txt"},
        {"/data/", "/backup/", "/data/b.txt", "/backup/b.txt"},
        {"/", "/backup", "/sub/b.txt", "/backup/sub/b.txt"},
        {"/", "/mnt", "/b.txt", "/mnt/b.txt"},
        {"/data", "/", "/data/sub/b.txt", "/sub/b.txt"},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(PathMapping(c.source, c.target, PosixPaths).TargetPath(c.sourcePath), c.targetPath)
            << c.source << " -> " << c.target << ": " << c.sourcePath;
}

TEST(PathMapping, WindowsPaths)
{
    // Drive roots, UNC shares on either side and deep subpaths: below \\server\share, the part
    // sub\a.txt is kept as it is below E:\backup.
    const MappingCase cases[] = {
        {"D:\\data", "E:\\backup", "D:\\data\\sub\\a.txt", "E:\\backup\\sub\\a.txt"},
        {"D:\\data", "E:\\backup", "D:\\data\\b.txt", "E:\\backup\\b.txt"},
        {"C:\\", "E:\\backup", "C:\\sub\\b.txt", "E:\\backup\\sub\\b.txt"},
        {"C:\\", "E:\\", "C:\\sub\\b.txt", "E:\\sub\\b.txt"},
        {"D:\\data\\", "E:\\backup\\", "D:\\data\\b.txt", "E:\\backup\\b.txt"},
        {"\\\\server\\share", "E:\\backup", "\\\\server\\share\\sub\\a.txt", "E:\\backup\\sub\\a.txt"},
        {"D:\\data", "\\\\nas\\backup", "D:\\data\\b.txt", "\\\\nas\\backup\\b.txt"},
        {"D:\\data", "E:\\backup", "D:\\data\\a\\b\\c\\d.txt", "E:\\backup\\a\\b\\c\\d.txt"},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(PathMapping(c.source, c.target, WindowsPaths).TargetPath(c.sourcePath), c.targetPath)
            << c.source << " -> " << c.target << ": " << c.sourcePath;
}

}  // namespace
}  // namespace ferrix
