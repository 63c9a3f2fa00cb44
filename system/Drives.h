// The drives: the mounted volumes a person would pick a directory on, each named by
// the path of its root: a mount point on POSIX, a drive letter's root on Windows. On
// POSIX the list is read from the system's mount table alone: no volume is asked
// anything, so that one that hangs (a stalled network or FUSE mount) cannot hang the
// program until the person opens it. On Windows only fixed disks are asked for their
// labels (see MountedDrives).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrix {

struct Drive {
    std::string root;   // the mount point: "/", "/media/stick", ...; or "C:\", "D:\", ...
    std::string label;  // the volume's label, in the program's text; empty when it has none or it is not known
};

// The mounted volumes that hold a person's files, as a file manager shows them, sorted
// by root. On POSIX, from the mount table that libmount reads: "/" always, and each
// other mount of a whole file system (not a folder of one bound elsewhere; a btrfs
// subvolume counts as whole) that is no kernel or run-time interface and is mounted
// below /media, /run/media/<user> or /mnt, at /home, or in the user's home, or that
// is marked x-gvfs-show; never one marked x-gvfs-hide. A later mount on a point
// hides the earlier one. On Windows: the drive letters, each with its label
// where the drive answers at once (fixed and RAM disks; never a floppy or card reader).
std::vector<Drive> MountedDrives();

// POSIX: the drives of the mount table in the file `mountTableFile` (in the format of
// /proc/self/mountinfo or fstab), for the user whose home is `home`, filtered and sorted
// as by MountedDrives; `labelOf` gives the label of a mount source ("/dev/sdb1"), or
// "" when it has none. Reads that file only.
std::vector<Drive> DrivesOfMountTable(const std::string& mountTableFile, const std::string& home,
                                      const std::function<std::string(const std::string& source)>& labelOf = {});

// The root of the drive that holds the absolute `path`: the longest root that is a
// whole-component prefix of it; "/" when no other root is. On Windows: the root of
// its drive letter ("C:\", letter case aside) or of its network share ("\\server\share\").
std::string DriveRootOf(const std::vector<Drive>& drives, const std::string& path);

// The process's current directory as the system reports it; "/" when it cannot say.
std::string ProcessDirectory();

}  // namespace ferrix
