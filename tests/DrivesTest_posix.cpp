#include <gtest/gtest.h>

#include "TempTree.h"
#include "system/Drives.h"

namespace ferrix {
namespace {

using Seen = std::vector<std::pair<std::string, std::string>>;

Seen DrivesOf(const std::string& file, const std::string& home)
{
    const auto labelOf = [](const std::string& source) {
        return source == "/dev/sdb1" ? std::string("STICK") : source == "/dev/sdd1" ? std::string("DATA") : std::string();
    };
    Seen seen;
    for (const Drive& drive : DrivesOfMountTable(file, home, labelOf))
        seen.emplace_back(drive.root, drive.label);
    return seen;
}

// A mount table as a container on a desktop shows it: kernel interfaces, run-time
// folders, container layers, snaps, the boot partition, single folders and files of
// the host bound in, other users' mounts are no drives; removable media, /mnt, /home
// and the user's own mounts are; escaped names are read back; a later mount on the same point counts.
TEST(Drives, AreWhatAFileManagerShowsOfTheMountTable)
{
    test::TempDir tmp;
    const std::string table = tmp / "mountinfo";
    test::WriteFile(table,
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
                    "39 28 254:1 /home/host/work /work rw - ext4 /dev/vda rw\n"
                    "40 28 254:1 /home/host/project /mnt/project rw - ext4 /dev/vda rw\n"
                    "41 28 7:3 / /snap/core/123 ro - squashfs /dev/loop3 ro\n"
                    "42 28 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                    "43 28 0:40 /@home /home rw - btrfs /dev/sda2 rw,subvol=/@home\n"
                    "44 28 0:41 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
                    "45 28 0:42 / /home/other/remote rw - fuse.sshfs o@host: rw\n"
                    "46 28 0:43 / /tmp rw - tmpfs tmpfs rw\n"
                    "47 28 0:44 / /mnt/ram rw - tmpfs tmpfs rw\n"
                    "48 28 8:2 / /srv/data rw - ext4 /dev/sdf1 rw\n"
                    "a line that is no mount\n"
                    "49 28 8:3 / /media/late rw - ext4 /dev/sdg1 rw\n");
    EXPECT_EQ(DrivesOf(table, "/home/u"), (Seen{{"/", ""},
                                                {"/home", ""},
                                                {"/home/u/remote", ""},
                                                {"/media/My Stick", "STICK"},
                                                {"/media/late", ""},
                                                {"/mnt/data", "DATA"},
                                                {"/mnt/fuse", ""},
                                                {"/run/media/u/back\\slash", ""}}));
}

// Marks a user set in fstab (kept by mount in its own table) move a mount in or out:
// the same marks read from a table of that form.
TEST(Drives, FollowTheUsersShowAndHideMarks)
{
    test::TempDir tmp;
    const std::string table = tmp / "fstab";
    test::WriteFile(table,
                    "/dev/sdf1 /srv/data ext4 defaults,x-gvfs-show 0 2\n"
                    "/dev/sdd1 /mnt/backup ext4 defaults,x-gvfs-hide 0 2\n"
                    "/dev/sdb1 /media/stick vfat defaults 0 0\n");
    EXPECT_EQ(DrivesOf(table, "/home/u"), (Seen{{"/", ""}, {"/media/stick", "STICK"}, {"/srv/data", ""}}));

    EXPECT_EQ(DrivesOf(tmp / "missing", "/home/u"), (Seen{{"/", ""}})) << "the root is always a drive";
}

}  // namespace
}  // namespace ferrix
