#include <gtest/gtest.h>

#include "system/Drives.h"

namespace ferrix {
namespace {

// A mount table as a container or a desktop shows it: kernel interfaces, run-time
// folders, container layers and files bound under /etc are no drives; escaped
// names are read back; a later mount on the same point counts.
TEST(Drives, ComeFromTheMountTableAlone)
{
    const char* const table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
        "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=100k\n"
        "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "28 1 254:0 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n"
        "30 28 254:1 /containers/abc/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
        "31 28 0:30 / /run/user/1000 rw,nosuid - tmpfs tmpfs rw\n"
        "32 28 8:17 / /media/My\\040Stick rw shared:5 master:1 - vfat /dev/sdb1 rw\n"
        "33 28 0:31 / /mnt/fuse rw - fuse.fusefat /home/u/fat.img rw\n"
        "34 28 8:33 / /mnt/data rw - ext4 /dev/sdc1 rw\n"
        "35 34 8:49 / /mnt/data rw - ext4 /dev/sdd1 rw\n"
        "36 28 0:32 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
        "37 28 8:65 / /run/media/u/back\\134slash rw - ext4 /dev/sde1 rw\n"
        "38 28 0:33 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "a line that is no mount\n";
    const auto labelOf = [](const std::string& source) {
        return source == "/dev/sdb1" ? std::string("STICK") : source == "/dev/sdd1" ? std::string("DATA") : std::string();
    };
    const std::vector<Drive> drives = DrivesOfMountTable(table, labelOf);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Drive& drive : drives)
        seen.emplace_back(drive.root, drive.label);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"/", ""},
                                                                       {"/media/My Stick", "STICK"},
                                                                       {"/mnt/data", "DATA"},
                                                                       {"/mnt/fuse", ""},
                                                                       {"/run/media/u/back\\slash", ""}}));

    EXPECT_EQ(DrivesOfMountTable("")[0].root, "/") << "the root is always a drive";
}

}  // namespace
}  // namespace ferrix
