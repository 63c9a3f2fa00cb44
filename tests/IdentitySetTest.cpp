#include <gtest/gtest.h>

#include "system/IdentitySet.h"

namespace ferrix {
namespace {

// Identities as a run meets them: inodes in runs on two devices, enough to make the
// table grow many times, and the one identity that marks a free slot.
TEST(IdentitySet, HoldsWhatWasInsertedAndNothingElse)
{
    IdentitySet set;
    constexpr std::uint64_t kCount = 100000;
    for (std::uint64_t i = 0; i < kCount; ++i)
        set.Insert({i % 2, 1000 + i});
    set.Insert({1000, 1000});  // twice: one slot
    set.Insert({1000, 1000});
    const DirIdentity free{~std::uint64_t{0}, ~std::uint64_t{0}};
    EXPECT_FALSE(set.Contains(free));
    set.Insert(free);
    for (std::uint64_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(set.Contains({i % 2, 1000 + i})) << i;
        ASSERT_FALSE(set.Contains({(i + 1) % 2, 1000 + i})) << i;
    }
    EXPECT_TRUE(set.Contains({1000, 1000}));
    EXPECT_TRUE(set.Contains(free));
    EXPECT_FALSE(set.Contains({0, 999}));
    EXPECT_LE(set.MemoryUsed(), 2 * sizeof(DirIdentity) * (kCount + 1) * 4 / 3);
}

}  // namespace
}  // namespace ferrix
