#include "system/Drives.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace ferrix {

namespace {

// File systems that hold no files of a person's: kernel and run-time interfaces.
bool IsPseudoFileSystem(std::string_view type)
{
    static constexpr std::string_view kPseudo[] = {
        "autofs",  "binfmt_misc", "bpf",      "cgroup",   "cgroup2",   "configfs", "debugfs",
        "devpts",  "devtmpfs",    "efivarfs", "fusectl",  "hugetlbfs", "mqueue",   "nsfs",
        "proc",    "pstore",      "ramfs",    "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",
        "tracefs", "fuse.portal", "fuse.lxcfs"};
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

bool IsBelow(std::string_view path, std::string_view root)
{
    return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

// Mount points below the system's own trees, except removable media under /run/media.
// Below /etc a container binds single files (hosts, resolv.conf): no drives, and
// telling a file from a directory would mean asking the volume.
bool IsSystemMountPoint(const std::string& root)
{
    for (std::string_view tree : {"/proc", "/sys", "/dev", "/snap", "/etc"})
        if (root == tree || IsBelow(root, tree))
            return true;
    return (root == "/run" || IsBelow(root, "/run")) && !IsBelow(root, "/run/media");
}

bool IsPickable(const std::string& root, std::string_view type)
{
    if (root.empty() || root[0] != '/')
        return false;
    if (root == "/")
        return true;
    // Container layers are overlays too; only the root overlay is a person's.
    return !IsPseudoFileSystem(type) && type != "overlay" && !IsSystemMountPoint(root);
}

// A field of the mount table with its octal escapes ("\040" for a space) undone.
std::string UnescapeOctal(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](std::size_t j) { return j < field.size() && field[j] >= '0' && field[j] <= '7'; };
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A name of /dev/disk/by-label with its hexadecimal escapes ("\x20" for a space) undone.
std::string UnescapeHex(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.substr(i, 2) == "\\x" && i + 3 < name.size() && HexDigit(name[i + 2]) >= 0 &&
            HexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

struct MountLine {
    std::string root;
    std::string type;
    std::string source;
};

// One line of the mount table: "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS".
// Returns false for a line that does not have that form.
bool ParseMountLine(const std::string& line, MountLine& mount)
{
    std::istringstream in(line);
    std::string id, parent, device, fsRoot, point, word;
    if (!(in >> id >> parent >> device >> fsRoot >> point))
        return false;
    while (in >> word && word != "-") {
    }
    std::string type, source;
    if (word != "-" || !(in >> type))
        return false;
    in >> source;  // may be missing: "none" is written for none, but not by every system
    mount = {UnescapeOctal(point), UnescapeOctal(type), UnescapeOctal(source)};
    return true;
}

// The last part of the path a link at `path` leads to, or of `path` itself when it is no link.
std::string DeviceName(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    const std::string resolved = n > 0 && n < static_cast<ssize_t>(sizeof buffer) ? std::string(buffer, static_cast<std::size_t>(n)) : path;
    return resolved.substr(resolved.rfind('/') + 1);
}

// The labels of the block devices, by device name ("sdb1"), as the system's device
// manager names them in /dev/disk/by-label; only links are read, no volume.
std::map<std::string, std::string> DeviceLabels()
{
    static constexpr const char* kByLabel = "/dev/disk/by-label";
    std::map<std::string, std::string> labels;
    DIR* dir = opendir(kByLabel);
    if (!dir)
        return labels;  // no device manager, or no labelled device: no labels
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            labels[DeviceName(std::string(kByLabel) + "/" + name)] = UnescapeHex(name);
    }
    closedir(dir);
    return labels;
}

std::string ReadMountTable()
{
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<Drive> DrivesOfMountTable(std::string_view mountInfo,
                                      const std::function<std::string(const std::string& source)>& labelOf)
{
    std::vector<Drive> drives;
    std::istringstream lines{std::string(mountInfo)};
    for (std::string line; std::getline(lines, line);) {
        MountLine mount;
        if (!ParseMountLine(line, mount) || !IsPickable(mount.root, mount.type))
            continue;
        std::string label = labelOf ? labelOf(mount.source) : std::string();
        // A later mount on the same point hides the earlier one: its label counts.
        const auto known = std::find_if(drives.begin(), drives.end(), [&](const Drive& d) { return d.root == mount.root; });
        if (known != drives.end())
            known->label = std::move(label);
        else
            drives.push_back({mount.root, std::move(label)});
    }
    if (std::none_of(drives.begin(), drives.end(), [](const Drive& d) { return d.root == "/"; }))
        drives.push_back({"/", {}});
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

std::vector<Drive> MountedDrives()
{
    const std::map<std::string, std::string> labels = DeviceLabels();
    return DrivesOfMountTable(ReadMountTable(), [&](const std::string& source) {
        if (labels.empty() || !source.starts_with("/dev/"))
            return std::string();
        const auto found = labels.find(DeviceName(source));
        return found == labels.end() ? std::string() : found->second;
    });
}

std::string DriveRootOf(const std::vector<Drive>& drives, const std::string& path)
{
    std::string best = "/";
    for (const Drive& drive : drives)
        if (drive.root.size() > best.size() && (path == drive.root || IsBelow(path, drive.root)))
            best = drive.root;
    return best;
}

std::string ProcessDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace ferrix
