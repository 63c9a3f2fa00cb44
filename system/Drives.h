// The drives: the mounted volumes a person would pick a directory on, each named by
// the path of its root (a mount point on POSIX, a drive letter's root on Windows).
#pragma once

#include <string>
#include <vector>

namespace ferrix {

struct Drive {
    std::string root;   // the mount point: "/", "/media/stick", ...; or "C:\", "D:\", ...
    std::string label;  // the volume's label; empty when it has none
};

// The mounted volumes that hold a person's files (no proc, sysfs, cgroup, device or
// run-time mounts, no container layers, no mounted single files), sorted by root.
// "/" is always among them. On Windows: the drive letters, each with its label where
// the drive answers at once (fixed and RAM disks; never a floppy or card reader).
std::vector<Drive> MountedDrives();

// The root of the drive that holds the absolute `path`: the longest root that is a
// whole-component prefix of it; "/" when no other root is. On Windows: the root of
// its drive letter ("C:\", letter case aside) or of its network share ("\\server\share\").
std::string DriveRootOf(const std::vector<Drive>& drives, const std::string& path);

// The process's current directory as the system reports it; "/" when it cannot say.
std::string ProcessDirectory();

}  // namespace ferrix
