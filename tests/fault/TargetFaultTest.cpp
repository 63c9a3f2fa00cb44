// Targets that refuse the copy part-way or whole: a full disk, no inodes left,
// a read-only mount, immutable and read-only files. Every run must end with
// each refused file logged and its old target intact.
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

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

}  // namespace
}  // namespace ferrix::test
