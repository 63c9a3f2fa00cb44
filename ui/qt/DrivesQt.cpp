/*
 * Lists the mounted volumes a person could browse as Drive entries sorted by root path, finds the
 * drive that holds a given path, and reads the process's working directory. MountedDrives asks
 * QStorageInfo for every mount and keeps those IsPickable accepts: valid, ready, an absolute root,
 * not a pseudo or overlay file system, not under a system tree, and a directory. It drops repeated
 * roots and adds "/" if it was missing. DriveRootOf then picks the longest of those roots that
 * equals the path or lies above it.
 */
#include "system/Drives.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrix {

namespace {

// File systems that hold no files of a person's: kernel and run-time interfaces.
bool IsPseudoFileSystem(const QByteArray& type)
{
    static constexpr std::string_view kPseudo[] = {
        "autofs",  "binfmt_misc", "bpf",      "cgroup",   "cgroup2",   "configfs", "debugfs",
        "devpts",  "devtmpfs",    "efivarfs", "fusectl",  "hugetlbfs", "mqueue",   "nsfs",
        "proc",    "pstore",      "ramfs",    "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",
        "tracefs", "fuse.portal", "fuse.lxcfs"};
    const std::string_view name(type.constData(), static_cast<std::size_t>(type.size()));
    return std::find(std::begin(kPseudo), std::end(kPseudo), name) != std::end(kPseudo);
}

bool IsBelow(std::string_view path, std::string_view root)
{
    // The character after the prefix must be '/', so "/mnt/data" is below "/mnt" but "/mntx" is
    // not; a path equal to the root is not below it.
    return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

// Mount points below the system's own trees, except removable media under /run/media.
bool IsSystemMountPoint(const std::string& root)
{
    for (std::string_view tree : {"/proc", "/sys", "/dev", "/snap"})
        if (root == tree || IsBelow(root, tree))
            return true;
    // For example "/run/media/usb" is kept, while "/run" and "/run/user/1000" count as system
    // mount points.
    return (root == "/run" || IsBelow(root, "/run")) && !IsBelow(root, "/run/media");
}

// True for a directory; a file mounted onto a file (a container's /etc/hosts) is no drive.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsPickable(const QStorageInfo& volume, const std::string& root)
{
    if (!volume.isValid() || !volume.isReady() || root.empty() || root[0] != '/')
        return false;
    // The root is taken whatever its file system, even an overlay.
    if (root == "/")
        return true;
    // Container layers are overlays too; only the root overlay is a person's.
    return !IsPseudoFileSystem(volume.fileSystemType()) && volume.fileSystemType() != "overlay" &&
           !IsSystemMountPoint(root) && IsDirectory(root);
}

}  // namespace

std::vector<Drive> MountedDrives()
{
    std::vector<Drive> drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const std::string root = QFile::encodeName(volume.rootPath()).toStdString();
        if (!IsPickable(volume, root))
            continue;
        // A root mounted more than once is listed once, with the name from its first mount.
        const bool known = std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.root == root; });
        if (!known)
            drives.push_back({root, volume.name().toStdString()});
    }
    // "/" is always present, so DriveRootOf's fallback names a listed drive.
    if (std::none_of(drives.begin(), drives.end(), [](const Drive& d) { return d.root == "/"; }))
        drives.push_back({"/", {}});
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

std::string DriveRootOf(const std::vector<Drive>& drives, const std::string& path)
{
    std::string best = "/";
    // With drives "/", "/home" and "/home/me/usb", the path "/home/me/usb/a" gives "/home/me/usb",
    // while "/homework" gives "/" because IsBelow rejects it for "/home".
    for (const Drive& drive : drives)
        if (drive.root.size() > best.size() && (path == drive.root || IsBelow(path, drive.root)))
            best = drive.root;
    return best;
}

std::string ProcessDirectory()
{
    char buffer[4096];
    // If getcwd fails, for example on a path longer than the buffer, "/" is returned.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace ferrix
