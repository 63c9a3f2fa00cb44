#include "system/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "system/FileSystem.h"

namespace ferrix {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

struct PathParts {
    std::string dir;
    std::string name;
};

PathParts SplitPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// Closes a descriptor on scope exit; keeps errno intact.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0) {
            const int saved = errno;
            close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// One directory kept open between files: the listing hands out a directory's
// files one after another, so most files reuse the descriptor of the last.
struct OpenDir {
    std::string path;
    Fd fd;
    dev_t device = 0;
};

bool RefusesReflink(int e) { return e == EOPNOTSUPP || e == EXDEV || e == EINVAL || e == ENOTTY || e == ENOSYS; }
bool RefusesCopyRange(int e) { return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }
bool RefusesNoReplace(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }
bool RefusesTmpfile(int e) { return e == EOPNOTSUPP || e == EISDIR || e == EINVAL || e == ENOENT; }

}  // namespace

struct FileCopier::Impl {
    OpenDir sourceDir;
    OpenDir targetDir;
    mode_t umask = 0;
    std::set<std::pair<dev_t, dev_t>> noReflink;
    std::set<std::pair<dev_t, dev_t>> noCopyRange;
    std::set<dev_t> noRenameNoReplace;
    std::set<dev_t> noTmpfile;
    bool noEmptyPathLink = false;
    std::map<dev_t, Fd> flushDirs;
    std::vector<char> buffer;
    const std::string tempPrefix = ".ferrix-" + std::to_string(getpid()) + "-";  // asked once: getpid is a system call
    unsigned long tempCounter = 0;

    int OpenSourceDir(const std::string& dir);
    int OpenTargetDir(const std::string& dir);
    int CreateTemporary(mode_t mode, std::string& name);
    int LinkDescriptor(int fd, const std::string& name);
    int NameTemporary(int fd, std::string& name);
    int PublishUnnamed(Fd& dst, const std::string& name, bool replace, const struct stat& source, std::string& temp);
    int CopyData(int src, int dst, const struct stat& st);
    int CopyRange(int src, int dst, off_t from, off_t to, const struct stat& st);
    int CopySparse(int src, int dst, const struct stat& st);
    int ReadWrite(int src, int dst);
    int Publish(const std::string& temp, const std::string& name, bool replace, const struct stat& source);
    int CheckReplaceable(const std::string& name, const struct stat& source);
};

// Makes `dir` the current source directory. Returns 0 or errno; the old one stays on failure.
int FileCopier::Impl::OpenSourceDir(const std::string& dir)
{
    if (sourceDir.fd.Get() >= 0 && sourceDir.path == dir)
        return 0;
    const int fd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    sourceDir.fd.Reset(fd);
    sourceDir.path = dir;
    return 0;
}

// Makes `dir` the current target directory, creating it with its missing parents
// when absent. Returns 0 or errno; on failure no target directory is current.
int FileCopier::Impl::OpenTargetDir(const std::string& dir)
{
    if (targetDir.fd.Get() >= 0 && targetDir.path == dir)
        return 0;
    targetDir.fd.Reset();
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        ForceDirectories(dir);  // the outcome shows in the second open
        fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        close(fd);
        return e;
    }
    targetDir.fd.Reset(fd);
    targetDir.path = dir;
    targetDir.device = st.st_dev;
    if (!flushDirs.contains(st.st_dev))
        flushDirs[st.st_dev].Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    return 0;
}

// Creates a new temporary file in the target directory. Where the file system
// allows, the file has no name until NameTemporary gives it one, so that a crash
// leaves nothing behind; elsewhere it is created under a hidden name. Returns its
// descriptor (`name` empty while it has none), or -1 with errno set.
int FileCopier::Impl::CreateTemporary(mode_t mode, std::string& name)
{
    name.clear();
    if (!noTmpfile.contains(targetDir.device)) {
        const int fd = openat(targetDir.fd.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0 || !RefusesTmpfile(errno))
            return fd;
        noTmpfile.insert(targetDir.device);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tempPrefix + std::to_string(++tempCounter) + ".tmp";
        const int fd = openat(targetDir.fd.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file `fd` the name `name` in the target directory. Returns 0 or
// errno (EEXIST when the name is taken); on failure the file stays unnamed.
int FileCopier::Impl::LinkDescriptor(int fd, const std::string& name)
{
    if (!noEmptyPathLink) {
        if (linkat(fd, "", targetDir.fd.Get(), name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
        noEmptyPathLink = true;  // older systems allow it only to privileged callers
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), targetDir.fd.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the complete unnamed temporary `fd` a hidden name in the target directory,
// for the last steps of a replace. Returns 0 or errno; on failure the file stays
// unnamed and vanishes with its descriptor.
int FileCopier::Impl::NameTemporary(int fd, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tempPrefix + std::to_string(++tempCounter) + ".tmp";
        const int e = LinkDescriptor(fd, name);
        if (e != EEXIST) {
            if (e)
                name.clear();
            return e;
        }
    }
    name.clear();
    return EEXIST;
}

// Publishes the complete unnamed temporary `dst` as `name`: a new name takes it in
// one link, which fails on an existing name; an existing target is replaced through
// a hidden name and a rename. Returns 0 or errno; on failure the target is as it was
// and `temp` names what the caller must remove (empty if nothing).
int FileCopier::Impl::PublishUnnamed(Fd& dst, const std::string& name, bool replace, const struct stat& source,
                                     std::string& temp)
{
    const int dir = targetDir.fd.Get();
    const int linked = LinkDescriptor(dst.Get(), name);
    if (linked == 0) {
        if (close(dst.Release()) == 0)
            return 0;
        const int e = errno;
        unlinkat(dir, name.c_str(), 0);  // a copy that could not be closed cleanly is taken back
        return e;
    }
    if (linked != EEXIST)
        return linked;
    if (!replace)
        return EEXIST;
    if (const int e = CheckReplaceable(name, source))
        return e;
    if (const int e = NameTemporary(dst.Get(), temp))
        return e;
    if (close(dst.Release()) != 0)
        return errno;
    return renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

// Copies the whole content of `src` into the empty `dst`. Returns 0 or errno.
int FileCopier::Impl::CopyData(int src, int dst, const struct stat& st)
{
    const auto devices = std::make_pair(st.st_dev, targetDir.device);
    if (st.st_size > 0 && !noReflink.contains(devices)) {
        if (ioctl(dst, FICLONE, src) == 0)
            return 0;
        if (!RefusesReflink(errno))
            return errno;
        noReflink.insert(devices);  // never asked again on this pair of file systems
    }
    if (st.st_size == 0)
        return ReadWrite(src, dst);  // an empty file, or one whose size the system does not know
    if (st.st_blocks * 512 < st.st_size)
        return CopySparse(src, dst, st);
    return CopyRange(src, dst, 0, st.st_size, st);
}

// Copies the bytes [from, to) of `src` to the same place in `dst`. Returns 0 or errno.
int FileCopier::Impl::CopyRange(int src, int dst, off_t from, off_t to, const struct stat& st)
{
    const auto devices = std::make_pair(st.st_dev, targetDir.device);
    loff_t in = from, out = from;
    while (in < to && !noCopyRange.contains(devices)) {
        const ssize_t n = copy_file_range(src, &in, dst, &out, static_cast<std::size_t>(to - in), 0);
        if (n > 0)
            continue;
        if (n == 0)
            return 0;  // the source got shorter: what is there has been copied
        if (in != from || !RefusesCopyRange(errno))
            return errno;
        noCopyRange.insert(devices);
    }
    if (buffer.empty())
        buffer.resize(kBufferSize);
    while (in < to) {
        const ssize_t n = pread(src, buffer.data(), std::min<std::size_t>(buffer.size(), to - in), in);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = pwrite(dst, buffer.data() + done, static_cast<std::size_t>(n - done), out);
            if (w < 0)
                return errno;
            done += w;
            out += w;
        }
        in += n;
    }
    return 0;
}

// Copies a file with holes: only its data ranges, then sets its size. Returns 0 or errno.
int FileCopier::Impl::CopySparse(int src, int dst, const struct stat& st)
{
    off_t pos = 0;
    while (pos < st.st_size) {
        const off_t data = lseek(src, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;  // only a hole is left
            return CopyRange(src, dst, pos, st.st_size, st);
        }
        off_t hole = lseek(src, data, SEEK_HOLE);
        if (hole < 0 || hole > st.st_size)
            hole = st.st_size;
        if (const int e = CopyRange(src, dst, data, hole, st))
            return e;
        pos = hole;
    }
    return ftruncate(dst, st.st_size) == 0 ? 0 : errno;
}

// Copies `src` from its current offset to its end. Returns 0 or errno.
int FileCopier::Impl::ReadWrite(int src, int dst)
{
    if (buffer.empty())
        buffer.resize(kBufferSize);
    for (;;) {
        const ssize_t n = read(src, buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(dst, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0)
                return errno;
            done += w;
        }
    }
}

// Whether the existing target `name` may be replaced by a copy of `source`. Returns 0 or errno.
int FileCopier::Impl::CheckReplaceable(const std::string& name, const struct stat& source)
{
    struct stat st;
    if (fstatat(targetDir.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino)
        return EINVAL;  // the same file: replacing it would lose the source
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        return EACCES;  // a read-only target is refused, even for root
    return 0;
}

// Gives the complete temporary its final name. Returns 0 or errno; the temporary
// is left for the caller to remove on failure.
int FileCopier::Impl::Publish(const std::string& temp, const std::string& name, bool replace,
                              const struct stat& source)
{
    const int dir = targetDir.fd.Get();
    if (!noRenameNoReplace.contains(targetDir.device)) {
        if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EEXIST && !RefusesNoReplace(errno))
            return errno;
        if (errno != EEXIST)
            noRenameNoReplace.insert(targetDir.device);
        else if (!replace)
            return EEXIST;
    }
    if (!replace) {
        // No atomic no-replace rename here: a hard link fails on an existing name too.
        if (linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0) {
            unlinkat(dir, temp.c_str(), 0);
            return 0;
        }
        if (errno == EEXIST)
            return EEXIST;
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
    } else if (const int e = CheckReplaceable(name, source)) {
        return e;
    }
    return renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

FileCopier::FileCopier() : impl_(std::make_unique<Impl>())
{
    impl_->umask = ::umask(0);
    ::umask(impl_->umask);
}

FileCopier::~FileCopier() = default;

int FileCopier::Copy(std::string_view source, std::string_view target, bool replace, EntryKind kind)
{
    if (kind == EntryKind::Special)
        return EINVAL;  // a FIFO, socket or device is never opened
    if (kind == EntryKind::Dangling)
        return ENOENT;
    const PathParts from = SplitPath(source);
    const PathParts to = SplitPath(target);
    if (const int e = impl_->OpenSourceDir(from.dir))
        return e;
    Fd src(openat(impl_->sourceDir.fd.Get(), from.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (src.Get() < 0)
        return errno;
    struct stat st;
    if (fstat(src.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (const int e = impl_->OpenTargetDir(to.dir))
        return e;

    const mode_t mode = st.st_mode & 0777;
    std::string temp;
    Fd dst(impl_->CreateTemporary(mode, temp));
    if (dst.Get() < 0)
        return errno;
    int error = impl_->CopyData(src.Get(), dst.Get(), st);
    if (!error) {
        // A file system that cannot keep modes or times (FAT) must not fail the copy.
        if ((mode & ~impl_->umask) != mode)
            (void)fchmod(dst.Get(), mode);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        (void)futimens(dst.Get(), times);
        if (temp.empty())
            error = impl_->PublishUnnamed(dst, to.name, replace, st, temp);
        else if (close(dst.Release()) != 0)
            error = errno;
        else
            error = impl_->Publish(temp, to.name, replace, st);
    }
    if (error && !temp.empty())
        unlinkat(impl_->targetDir.fd.Get(), temp.c_str(), 0);
    return error;
}

int FileCopier::Flush()
{
    int first = 0;
    for (auto& [device, dir] : impl_->flushDirs) {
        if (dir.Get() >= 0 && syncfs(dir.Get()) != 0 && !first)
            first = errno;
    }
    return first;
}

}  // namespace ferrix
