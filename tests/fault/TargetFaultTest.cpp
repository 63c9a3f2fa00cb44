// Targets that refuse the copy part-way or whole: a full disk, no inodes left,
// a read-only mount, immutable and read-only files. Every run must end with
// each refused file logged and its old target intact.
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "FaultRun.h"

namespace ferrix::test {
namespace {

const std::string kBig(3 << 20, 'N');
const std::string kSmall(16 << 10, 's');

struct RefusingTarget {
    const char* name;
    Files files;                 // the source tree
    Files before;                // the target tree before the run
    std::set<std::string> failed;
    // Sets up the fault: `mountTarget` before `before` is planted, `refuse` after it.
    std::function<std::vector<Mount>(const std::string& tmp, const std::string& target)> mountTarget;
    std::function<std::vector<Mount>(const std::string& target)> refuse;
};

std::vector<Mount> Tmpfs(const std::string& target, const char* options)
{
    std::vector<Mount> mounts;
    mounts.push_back(Mount::Tmpfs(target, options));
    return mounts;
}

std::vector<Mount> Ext4(const std::string& tmp, const std::string& target)
{
    std::vector<Mount> mounts;
    mounts.push_back(Mount::Ext4Image(tmp + "/ext4.img", target, 16));
    return mounts;
}

const RefusingTarget kRefusingTargets[] = {
    {"DiskFullOnANewFile",  // the big file is listed first: the small ones after it still arrive
     {{"a/big", kBig}, {"s1", kSmall}, {"s2", kSmall}, {"s3", kSmall}},
     {},
     {"a/big"},
     [](auto&, auto& target) { return Tmpfs(target, "size=1m"); },
     {}},
    {"DiskFullWhileReplacing",
     {{"big", kBig}, {"s1", kSmall}, {"s2", kSmall}},
     {{"big", std::string(200 << 10, 'o')}},
     {"big"},
     [](auto&, auto& target) { return Tmpfs(target, "size=1m"); },
     {}},
    {"OutOfInodes",  // the root, "sub" and "sub/a" use all three inodes
     {{"sub/a", "a"}, {"b", "b"}, {"c", "c"}},
     {},
     {"b", "c"},
     [](auto&, auto& target) { return Tmpfs(target, "nr_inodes=3"); },
     {}},
    {"ReadOnlyMount",
     {{"x", "x"}, {"sub/y", "y"}},
     {{"x", "old x"}},
     {"x", "sub/y"},
     {},
     [](auto& target) {
         std::vector<Mount> mounts;
         mounts.push_back(Mount::ReadOnlyBind(target));
         return mounts;
     }},
    {"ImmutableDirectory",
     {{"x", "x"}, {"sub/y", "y"}},
     {{"x", "old x"}},
     {"x", "sub/y"},
     Ext4,
     [](auto& target) {
         SetImmutable(target, true);
         return std::vector<Mount>{};
     }},
    {"ReadOnlyFile",
     {{"r", "new r"}, {"w", "w"}},
     {{"r", "old r"}},
     {"r"},
     {},
     [](auto& target) {
         SetMode(target + "/r", 0444);
         return std::vector<Mount>{};
     }},
    {"ImmutableFile",
     {{"i", "new i"}, {"w", "w"}},
     {{"i", "old i"}},
     {"i"},
     Ext4,
     [](auto& target) {
         SetImmutable(target + "/i", true);
         return std::vector<Mount>{};
     }},
};

void PrintTo(const RefusingTarget& c, std::ostream* out) { *out << c.name; }

class RefusingTargetRun : public FaultRun, public testing::WithParamInterface<RefusingTarget> {};

TEST_P(RefusingTargetRun, RefusedFilesAreLoggedAndTheRestArrives)
{
    FERRIX_NEEDS_MOUNTS();
    const RefusingTarget& c = GetParam();
    std::vector<Mount> mounts;
    if (c.mountTarget)
        mounts = c.mountTarget(tmp.Path(), target);
    Plant(source, c.files);
    Plant(target, c.before);
    std::vector<Mount> refusal;
    if (c.refuse)
        refusal = c.refuse(target);

    const Lines log = Run();
    ExpectSound(log, c.files, c.failed, c.before);
    EXPECT_EQ(log.size(), c.failed.size() + 1) << Joined(log);
    refusal.clear();
    if (Exists(target + "/i"))
        SetImmutable(target + "/i", false);
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusingTargetRun, testing::ValuesIn(kRefusingTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Root replacing another user's file with one that everyone may read: the new file
// keeps the old one's owner and group, so that it stays the user's; a new file is
// root's as before. (Where the old owner could not read the source, see FileCopy's
// tests: the copy is root's.)
TEST_F(FaultRun, ReplacingKeepsTheOldFilesOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const Files files = {{"theirs", "new"}, {"fresh", "fresh"}};
    Plant(source, files);
    Plant(target, {{"theirs", "old"}});
    ASSERT_EQ(chown((target + "/theirs").c_str(), 4321, 8765), 0);
    ExpectSound(Run(), files, {});
    struct stat st;
    ASSERT_EQ(stat((target + "/theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    ASSERT_EQ(stat((target + "/fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

// A folder closed to the user holding a file open to the user: no temporary can be
// made beside the file, so it is rewritten in place, as a plain copy would, and
// takes the source's time; a read-only file, a file with another link and a new
// file are still refused. Root works as an ordinary user here.
TEST_F(FaultRun, WritableFileInAClosedFolderIsRewrittenInPlace)
{
    const Files files = {{"closed/w", "new"}, {"closed/r", "new r"}, {"closed/linked", "new l"}, {"closed/absent", "a"}};
    const Files before = {{"closed/w", "old, and longer than the new"}, {"closed/r", "old r"}, {"closed/linked", "old l"}};
    Plant(source, files);
    SetTimes(source + "/closed/w", 1000000000);
    Plant(target, before);
    SetMode(target + "/closed/r", 0444);
    ASSERT_EQ(link((target + "/closed/linked").c_str(), (tmp / "other-link").c_str()), 0);
    SetMode(target + "/closed", 0555);
    Lines log;
    {
        const WithoutDacOverride asOrdinaryUser;
        log = Run();
    }
    SetMode(target + "/closed", 0755);
    ExpectSound(log, files, {"closed/r", "closed/linked", "closed/absent"}, before);
    EXPECT_EQ(Stamp(target + "/closed/w").modified, Stamp(source + "/closed/w").modified);
    EXPECT_EQ(ReadFile(tmp / "other-link"), "old l");
}

}  // namespace
}  // namespace ferrix::test
