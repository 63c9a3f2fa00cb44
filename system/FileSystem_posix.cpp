#include "system/FileSystem.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrix {

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ForceDirectories(const std::string& dir)
{
    if (dir.empty())
        return false;
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (DirectoryExists(path))
        return true;
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(path));
}

namespace {

// Whether this process may write a file whatever its permission bits say (root, or
// the capability to override them). Asked once: a process cannot gain it later, and
// one that drops it meanwhile only pays a check it no longer needs.
bool OverridesPermissions()
{
    static const bool overrides = [] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return true;  // unknown: check every file
        return (data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE)) != 0;
    }();
    return overrides;
}

}  // namespace

AppendOnlyFile::~AppendOnlyFile() { (void)Close(); }  // a destructor has no one to tell

bool AppendOnlyFile::Open(const std::string& path)
{
    (void)Close();  // a failed close of the old file says nothing about the new one
    // The open alone refuses all the rest: a link (O_NOFOLLOW), a directory (EISDIR),
    // a FIFO that nobody reads (ENXIO, without waiting), a socket, and for a process
    // that cannot override permission bits a file that is read-only to it.
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    if (OverridesPermissions()) {
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
            close(fd);
            return false;
        }
        device_ = st.st_dev;
        inode_ = st.st_ino;
        identified_ = true;
    }
    handle_ = fd;
    path_ = path;
    fresh_ = true;
    return true;
}

// Whether the file at the path is still the one held (not removed, renamed or
// replaced since it was opened); the held file's identity is asked for once.
bool AppendOnlyFile::StillAtPath()
{
    struct stat st;
    if (!identified_) {
        if (fstat(static_cast<int>(handle_), &st) != 0)
            return false;
        device_ = st.st_dev;
        inode_ = st.st_ino;
        identified_ = true;
    }
    return lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

bool AppendOnlyFile::Append(std::string_view bytes)
{
    if (!IsOpen())
        return false;
    if (!fresh_ && !StillAtPath() && !Open(std::string(path_)))
        return false;
    fresh_ = false;
    const int fd = static_cast<int>(handle_);
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    struct stat st;
    if (written != static_cast<ssize_t>(bytes.size()) && written > 0 && fstat(fd, &st) == 0)
        (void)ftruncate(fd, st.st_size - written);  // best effort: drop the torn record
    return written == static_cast<ssize_t>(bytes.size());
}

bool AppendOnlyFile::Close()
{
    if (!IsOpen())
        return true;
    const int fd = static_cast<int>(handle_);
    handle_ = kNoHandle;
    identified_ = false;
    return close(fd) == 0;
}

bool AppendToFile(const std::string& path, std::string_view bytes)
{
    AppendOnlyFile file;
    const bool ok = file.Open(path) && file.Append(bytes);
    return file.Close() && ok;
}

std::string ProgramFileName()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer))
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace ferrix
