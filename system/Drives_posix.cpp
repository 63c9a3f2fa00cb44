#include "system/Drives.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <libmount.h>
#include <map>
#include <memory>
#include <unordered_map>
#include <unistd.h>

#include "system/UserHome.h"

namespace ferrix {

namespace {

bool IsAtOrBelow(std::string_view path, std::string_view root)
{
    return path == root ||
           (path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/');
}

// One mount of the table, as far as telling a volume from the rest needs it.
struct MountEntry {
    std::string point;
    std::string source;
    bool wholeFileSystem = false;  // mounts the file system's own root, not one of its folders
    bool systemFileSystem = false; // a kernel or run-time interface, or swap (libmount's own list)
    bool shown = false;            // the user asked file managers to show it (x-gvfs-show)
    bool hidden = false;           // ... or to hide it (x-gvfs-hide)
};

bool HasOption(libmnt_fs* fs, const char* name)
{
    char* value = nullptr;
    size_t size = 0;
    return mnt_fs_get_option(fs, name, &value, &size) == 0;
}

// Whether the mount shows the root of its file system: the root field is "/", or a
// btrfs subvolume mounted whole ("subvol=/@home" with the root "/@home").
bool MountsWholeFileSystem(libmnt_fs* fs)
{
    const char* root = mnt_fs_get_root(fs);
    if (!root || std::string_view(root) == "/")
        return true;
    char* value = nullptr;
    size_t size = 0;
    const char* options = mnt_fs_get_fs_options(fs);
    return options && mnt_optstr_get_option(options, "subvol", &value, &size) == 0 && value &&
           std::string_view(value, size) == root;
}

MountEntry EntryOf(libmnt_fs* fs)
{
    const char* point = mnt_fs_get_target(fs);
    const char* source = mnt_fs_get_source(fs);
    return {point ? point : "",
            source ? source : "",
            MountsWholeFileSystem(fs),
            mnt_fs_is_pseudofs(fs) != 0 || mnt_fs_is_swaparea(fs) != 0,
            HasOption(fs, "x-gvfs-show"),
            HasOption(fs, "x-gvfs-hide")};
}

// The places where people's volumes are mounted: removable media, /mnt, /home itself
// and the user's own home (not another user's: their FUSE mounts are theirs alone).
bool IsVolumePlace(const std::string& point, const std::string& home)
{
    for (std::string_view place : {"/media", "/run/media", "/mnt"})
        if (IsAtOrBelow(point, place) && point != "/run/media")
            return true;
    return point == "/home" || (!home.empty() && home != "/" && IsAtOrBelow(point, home));
}

// What a file manager shows as a volume: the root always; else a whole file system
// that is no system one, mounted at a volume place or marked to be shown, and not
// marked to be hidden.
bool IsVolume(const MountEntry& mount, const std::string& home)
{
    if (mount.point == "/")
        return true;
    if (mount.point.empty() || mount.point[0] != '/' || mount.hidden || !mount.wholeFileSystem ||
        mount.systemFileSystem)
        return false;
    return mount.shown || IsVolumePlace(mount.point, home);
}

using TablePtr = std::unique_ptr<libmnt_table, decltype(&mnt_unref_table)>;
using IterPtr = std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)>;

// The mounts of `table`, one per mount point: a later mount on a point replaces the
// earlier one it hides (a container may hold many thousands of mounts).
std::vector<MountEntry> EntriesOf(libmnt_table* table)
{
    std::vector<MountEntry> entries;
    std::unordered_map<std::string, std::size_t> byPoint;
    const IterPtr iter(mnt_new_iter(MNT_ITER_FORWARD), &mnt_free_iter);
    libmnt_fs* fs = nullptr;
    while (iter && mnt_table_next_fs(table, iter.get(), &fs) == 0) {
        MountEntry entry = EntryOf(fs);
        const auto [known, added] = byPoint.try_emplace(entry.point, entries.size());
        if (added)
            entries.push_back(std::move(entry));
        else
            entries[known->second] = std::move(entry);
    }
    return entries;
}

// A line of the table that libmount cannot read is passed over, not the whole table.
int SkipBadLine(libmnt_table*, const char*, int) { return 1; }

// Reads the mount table from `file`, or the system's own (the kernel's table of this
// process with the options kept by mount(8)) when `file` is empty; no mount is asked
// anything. Empty when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& file)
{
    const TablePtr table(mnt_new_table(), &mnt_unref_table);
    if (!table)
        return {};
    mnt_table_set_parser_errcb(table.get(), SkipBadLine);
    // A table that cannot be read, or breaks off, gives what was read before: the
    // root is a drive anyway.
    if (file.empty())
        mnt_table_parse_mtab(table.get(), nullptr);
    else
        mnt_table_parse_file(table.get(), file.c_str());
    return EntriesOf(table.get());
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

}  // namespace

std::vector<Drive> DrivesOfMountTable(const std::string& mountTableFile, const std::string& home,
                                      const std::function<std::string(const std::string& source)>& labelOf)
{
    std::vector<Drive> drives;
    for (const MountEntry& mount : ReadMountTable(mountTableFile))
        if (IsVolume(mount, home))
            drives.push_back({mount.point, labelOf ? labelOf(mount.source) : std::string()});
    if (std::none_of(drives.begin(), drives.end(), [](const Drive& d) { return d.root == "/"; }))
        drives.push_back({"/", {}});
    std::sort(drives.begin(), drives.end(), [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

std::vector<Drive> MountedDrives()
{
    const std::map<std::string, std::string> labels = DeviceLabels();
    return DrivesOfMountTable({}, UserHomeDir(), [&](const std::string& source) {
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
        if (drive.root.size() > best.size() && IsAtOrBelow(path, drive.root))
            best = drive.root;
    return best;
}

std::string ProcessDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace ferrix
