/*
 * Checks that RaiseOpenFileLimit lifts the soft limit on open files to the hard limit, starting
 * from a soft limit lowered to 64; the saved limits are restored before the check.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "system/Process.h"

namespace ferrix {
namespace {

TEST(Process, OpenFileLimitIsRaisedToTheHardLimit)
{
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    RaiseOpenFileLimit();
    struct rlimit raised;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
}

}  // namespace
}  // namespace ferrix
