/*
 * Checks FileList through its public calls: Add joins a directory and a name into one entry.
 * Entries keep insertion order, duplicates and empty pairs. Each entry records a kind that
 * defaults to Regular. After Compact, memory stays within a fixed bound per entry.
 */
#include <gtest/gtest.h>

#include "copy/FileList.h"

namespace ferrix {
namespace {

TEST(FileList, KeepsOrderDuplicatesAndKinds)
{
    FileList list;
    list.Add("/src/", "b.txt");
    list.Add("/src/", "a.txt", EntryKind::Special);
    list.Add("/src/", "b.txt");
    list.Add("", "");
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list[0], "/src/b.txt");
    EXPECT_EQ(list[1], "/src/a.txt");
    EXPECT_EQ(list[2], "/src/b.txt");
    EXPECT_EQ(list[3], "");
    EXPECT_EQ(list.Kind(1), EntryKind::Special);
    EXPECT_EQ(list.Kind(2), EntryKind::Regular);
}

TEST(FileList, CostsLittleMoreThanThePathBytes)
{
    FileList list;
    std::size_t pathBytes = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::string name = "file-" + std::to_string(i) + ".dat";
        list.Add("/data/some/folder/", name);
        pathBytes += 18 + name.size();
    }
    list.Compact();
    // The bound allows 32 bytes per entry beyond the path text; the 18 added per path above is the
    // length of "/data/some/folder/".
    EXPECT_LE(list.MemoryUsed(), pathBytes + 100000 * 32);
    EXPECT_EQ(list[99999], "/data/some/folder/file-99999.dat");
}

}  // namespace
}  // namespace ferrix
