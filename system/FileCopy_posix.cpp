#include "system/FileCopy.h"

#include "system/Attributes_posix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

#include "system/Descriptor_posix.h"
#include "system/IdentitySet.h"
#include "system/PathRules.h"
#include "system/FileCopyImpl_posix.h"
#include "system/TargetTree_posix.h"

namespace ferrix {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// The pieces in which the system copies a file's data: their size follows how long
// each takes, so that the copier's hook is called every few milliseconds on any disk.
constexpr off_t kSmallestPiece = 1 << 20;
constexpr off_t kLargestPiece = 32 << 20;
using PieceClock = std::chrono::steady_clock;

// The process id in `name` when it is exactly a temporary's name as this program
// makes it (".ferrix-PID-N.tmp", both numbers in plain decimal), else 0.
pid_t TemporarysProcess(std::string_view name)
{
    if (!name.starts_with(kTempStart) || !name.ends_with(kTempEnd))
        return 0;
    name = name.substr(kTempStart.size(), name.size() - kTempStart.size() - kTempEnd.size());
    const std::size_t dash = name.find('-');
    const auto plainNumber = [](std::string_view digits) {
        return !digits.empty() && digits.size() <= 9 && digits[0] != '0' &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !plainNumber(name.substr(0, dash)) || !plainNumber(name.substr(dash + 1)))
        return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash))
        pid = pid * 10 + (c - '0');
    return pid;
}

bool Before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

PathParts SplitPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

namespace {

// Whether a file of `owner` and `group` with the permission bits `mode`, holding the
// data of `source` (which the user `reader` has read), lets no one read it who could
// not read `source` by its owner, group and other bits. The owner can always give
// itself the right to read, so it must be root, the reader or the source's owner,
// unless everyone may read the source; a group other than the source's must get no
// read bit (nor may others get one that they lacked, as the source's group may).
bool ReadableAsBefore(uid_t owner, gid_t group, mode_t mode, const struct stat& source, uid_t reader)
{
    constexpr mode_t kReadByOthers = S_IRGRP | S_IROTH;
    if ((source.st_mode & kReadByOthers) == kReadByOthers)
        return true;
    if (owner != 0 && owner != reader && owner != source.st_uid)
        return false;
    const mode_t extra = group == source.st_gid ? mode & kReadByOthers & ~source.st_mode : mode & kReadByOthers;
    return extra == 0;
}

}  // namespace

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

// Makes the folder `relative` below the root the current target folder; with
// `sourceDir`, creates it and its missing parents when absent. Returns 0 or errno;
// on failure no target folder is current.
int FileCopier::Impl::OpenTargetDir(const std::string& relative, const std::string* sourceDir)
{
    if (targetDir.fd.Get() >= 0 && targetDir.path == relative)
        return 0;
    targetDir.fd.Reset();
    struct stat st;
    const int fd = tree.Open(relative, sourceDir, st);
    if (fd < 0)
        return errno;
    targetDir.fd.Reset(fd);
    targetDir.path = relative;
    plainFilesRead = false;  // read again at this visit, when asked
    targetDir.device = st.st_dev;
    targetDir.newGroup = st.st_mode & S_ISGID ? st.st_gid : gid;
    const auto folds = foldsCase.find(st.st_dev);
    targetFoldsCase = folds == foldsCase.end() ? std::nullopt : std::optional<bool>(folds->second);
    if (!flushDirs.contains(st.st_dev))
        flushDirs[st.st_dev].Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    return 0;
}

// Removes from the current target folder, once in the run, the temporaries that a
// copy killed before it could rename or remove them left behind (see Abandoned).
// Called only where this run itself names temporaries (a replace, or a file system
// without unnamed files): where an earlier run, doing the same, may have crashed.
// Best effort: what cannot be read or removed stays, and the copy goes on.
void FileCopier::Impl::SweepTemporaries() { SweepFolder(targetDir.fd.Get(), targetDir.path); }

// SweepTemporaries for the target folder `folder`, open as `dirFd`.
void FileCopier::Impl::SweepFolder(int dirFd, const std::string& folder)
{
    if (!swept.insert(folder).second)
        return;
    const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return;
    }
    std::vector<std::string> abandoned;
    while (const dirent* entry = readdir(dir)) {
        const pid_t pid = TemporarysProcess(entry->d_name);
        if (pid != 0 && pid != self && Abandoned(dirFd, entry->d_name, pid))
            abandoned.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : abandoned)
        (void)unlinkat(dirFd, name.c_str(), 0);  // removes a name only: never opened
}

// Whether the entry `name` of the target folder `dirFd`, named as a temporary of
// process `pid`, is one that process left for good: a plain file with no other
// link (not a link, nor a name planted for someone else's file), this process's own
// (or any, for root), last changed before this run began (a copy still writing,
// from another machine or container, changes it all the time), and `pid` is no
// process here. Never follows a link.
bool FileCopier::Impl::Abandoned(int dirFd, const std::string& name, pid_t pid)
{
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (uid != 0 && st.st_uid != uid) || !Before(st.st_ctim, started))
        return false;
    return kill(pid, 0) != 0 && errno == ESRCH;  // EPERM: it runs, as another user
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
    SweepTemporaries();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tempPrefix + std::to_string(++tempCounter) + std::string(kTempEnd);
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
    SweepTemporaries();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = tempPrefix + std::to_string(++tempCounter) + std::string(kTempEnd);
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
    struct stat old{};
    if (const int e = CheckReplaceable(name, source, &old))
        return e;
    KeepOwner(dst.Get(), name, old, source, attributes.CopiedAccessAcl());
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
    off_t reached;
    return CopyRange(src, dst, 0, st.st_size, st, reached);
}

// Copies the bytes [from, to) of `src` to the same place in `dst`, in pieces with a
// pause between them; `reached` receives where the copy stopped: `to`, or before it
// where the source got shorter meanwhile. Returns 0 or errno.
int FileCopier::Impl::CopyRange(int src, int dst, off_t from, off_t to, const struct stat& st, off_t& reached)
{
    const auto devices = std::make_pair(st.st_dev, targetDir.device);
    loff_t in = from, out = from;
    reached = from;
    while (in < to && !noCopyRange.contains(devices)) {
        const PieceClock::time_point started = PieceClock::now();
        const ssize_t n = copy_file_range(src, &in, dst, &out, static_cast<std::size_t>(std::min(to - in, piece)), 0);
        reached = in;
        if (n > 0) {
            FitPiece(PieceClock::now() - started);
            Pause();
            continue;
        }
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
        reached = in;
        Pause();
    }
    return 0;
}

// Sizes the next piece after one that took `took`: halved when it took long enough to
// be felt between two pauses, doubled when it was over in a moment.
void FileCopier::Impl::FitPiece(PieceClock::duration took)
{
    using std::chrono::milliseconds;
    if (took > milliseconds(20) && piece > kSmallestPiece)
        piece /= 2;
    else if (took < milliseconds(5) && piece < kLargestPiece)
        piece *= 2;
}

void FileCopier::Impl::Pause() const
{
    if (pause)
        pause();
}

// Copies a file with holes: only its data ranges, then sets its size. A source that
// got shorter meanwhile gives a copy that ends where it ends now, not a copy padded
// to its old size. Returns 0 or errno.
int FileCopier::Impl::CopySparse(int src, int dst, const struct stat& st)
{
    off_t pos = 0;
    off_t end = st.st_size;
    while (pos < st.st_size) {
        const off_t data = lseek(src, pos, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO)
                return CopyRange(src, dst, pos, st.st_size, st, end);
            const off_t now = lseek(src, 0, SEEK_END);  // only a hole is left, up to the end as it is now
            end = now < 0 ? pos : std::min(now, st.st_size);
            break;
        }
        off_t hole = lseek(src, data, SEEK_HOLE);
        if (hole < 0 || hole > st.st_size)
            hole = st.st_size;
        if (const int e = CopyRange(src, dst, data, hole, st, end))
            return e;
        if (end < hole)
            break;  // the source ends here now
        pos = hole;
    }
    return ftruncate(dst, end) == 0 ? 0 : errno;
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
        Pause();
    }
}

// Whether the existing target `name` may be replaced by a copy of `source`; `old`,
// when given, receives what is there. Returns 0 (also when nothing is there) or errno.
int FileCopier::Impl::CheckReplaceable(const std::string& name, const struct stat& source, struct stat* old)
{
    struct stat st;
    if (fstatat(targetDir.fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (old)
        *old = st;
    if (WrittenHere(name))
        return EEXIST;  // another source file of this run took this name first: it stays
    return ReplaceRefusal(st, source);
}

// Why the existing target `st` may not be replaced by a copy of `source` (errno), or 0.
int FileCopier::Impl::ReplaceRefusal(const struct stat& st, const struct stat& source)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (st.st_dev == source.st_dev && st.st_ino == source.st_ino)
        return EINVAL;  // the same file: replacing it would lose the source
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        return EACCES;  // a read-only target is refused, even for root
    return 0;
}

// Gives the new file (`fd`, or when -1 the temporary `name`), a copy of `source`, the
// owner and group of the file `old` it replaces (none when its link count is 0), so
// that a replace (by root, say) keeps what the file was to others; but only where
// they could read `source` as well: otherwise the copy stays the caller's, as a new
// file does; `acl` tells whether the copy got an access ACL. Best effort: where the
// system refuses, the copy stays the caller's.
void FileCopier::Impl::KeepOwner(int fd, const std::string& name, const struct stat& old, const struct stat& source,
                                 bool acl)
{
    if (old.st_nlink == 0 || (old.st_uid == uid && old.st_gid == gid))
        return;  // nothing replaced, or already so, as nearly always: no call
    if (!ReadableAsBefore(old.st_uid, old.st_gid, source.st_mode & 0777, source, uid))
        return;
    // An ACL may deny a named user or group what the bits give everyone: only its own people keep it.
    const bool ownPeople = old.st_gid == source.st_gid && (old.st_uid == 0 || old.st_uid == uid || old.st_uid == source.st_uid);
    if (acl && !ownPeople)
        return;
    if (fd >= 0)
        (void)fchown(fd, old.st_uid, old.st_gid);
    else
        (void)fchownat(targetDir.fd.Get(), name.c_str(), old.st_uid, old.st_gid, AT_SYMLINK_NOFOLLOW);
}

// Gives the new file `fd`, a copy of `source` made in a folder whose new files get the
// group `folderGroup`, this process's group when the folder hands its own group down
// (set-group-id) and that group could read the copy but not the source. Best effort,
// as for a new file.
void FileCopier::Impl::GuardGroup(int fd, const struct stat& source, gid_t folderGroup)
{
    if (folderGroup != gid && !ReadableAsBefore(uid, folderGroup, source.st_mode & 0777, source, uid))
        (void)fchown(fd, static_cast<uid_t>(-1), gid);
}

// Replaces the existing file `name` in the current target folder, where no temporary
// can be made beside it, by rewriting it: opened without creating it or following a
// link, given the source's permission bits, overwritten with `src`, cut to the copy's
// length and given the source's times; its owner and group stay. Not atomic: a
// failure half-way leaves it part old, part new. Refused: a file with other links,
// since they would change too; a file whose owner or group could then read what the
// source kept from them, or whose set-id bits this process cannot clear. Returns 0 or
// errno (EACCES when there is no file to rewrite, or it is refused so).
int FileCopier::Impl::ReplaceInPlace(int src, const std::string& name, const struct stat& source)
{
    struct stat st{};
    if (const int e = CheckReplaceable(name, source, &st))
        return e;
    if (!S_ISREG(st.st_mode))
        return st.st_nlink == 0 ? EACCES : EINVAL;  // nothing there, or no plain file
    Fd dst(openat(targetDir.fd.Get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (dst.Get() < 0 || fstat(dst.Get(), &st) != 0)
        return errno == ENOENT ? EACCES : errno;
    if (!S_ISREG(st.st_mode) || (st.st_dev == source.st_dev && st.st_ino == source.st_ino))
        return EINVAL;
    if (st.st_nlink != 1)
        return EMLINK;
    if (const int e = NarrowInPlace(dst.Get(), st, source))
        return e;
    off_t end = 0;
    int error = CopyRange(src, dst.Get(), 0, source.st_size, source, end);
    if (!error && source.st_size == 0 && (error = ReadWrite(src, dst.Get())) == 0)
        end = lseek(dst.Get(), 0, SEEK_CUR);  // a size the system did not know
    if (!error && ftruncate(dst.Get(), end) != 0)
        error = errno;
    if (!error) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        (void)futimens(dst.Get(), times);
    }
    if (close(dst.Release()) != 0 && !error)
        error = errno;
    return error;
}

// Before the file `fd` (`old` as it is) is rewritten with the data of `source`: gives
// it the source's permission bits where this process may (owner or root), so that
// its group and others never see the new data under the old bits. Returns 0, or
// EACCES when its owner, group or bits would let anyone read what `source` kept from
// them, or a set-id bit would stay on the rewritten file.
int FileCopier::Impl::NarrowInPlace(int fd, const struct stat& old, const struct stat& source)
{
    const auto safe = [&](mode_t bits) {
        return !(bits & (S_ISUID | S_ISGID)) && ReadableAsBefore(old.st_uid, old.st_gid, bits & 0777, source, uid);
    };
    const mode_t mode = source.st_mode & 0777;
    const mode_t was = old.st_mode & 07777;
    const bool mayChmod = uid == 0 || old.st_uid == uid;
    if (!safe(mayChmod ? mode : was))
        return EACCES;
    // A file system that cannot keep modes (FAT) may refuse: the old bits then stay.
    if (was != mode && mayChmod && fchmod(fd, mode) != 0 && !safe(was))
        return EACCES;
    return 0;
}

// `relative` folded as a case-blind file system folds names (A to Z as a to z), as
// 128 bits: two hashes of it.
DirIdentity NameKey(std::string_view relative)
{
    std::uint64_t a = 0xcbf29ce484222325u, b = 0x84222325cbf29ce4u;
    for (const char c : relative) {
        const auto folded = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        a = (a ^ folded) * 0x100000001b3u;
        b = (b ^ folded) * 0x9e3779b97f4a7c15u;
    }
    return {a, b};
}

// Learns whether the current target folder (and so its file system) takes `name`,
// which is there now, under a name with one letter's case changed: one stat. A name
// that is `unique` (this run's hidden temporary) has no twin of its own; of another
// the twin must be the same file. A name without a letter of A to Z tells nothing.
void FileCopier::Impl::LearnFolding(const std::string& name, bool unique)
{
    const auto letter = std::find_if(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (letter == name.end())
        return;
    std::string other = name;
    other[static_cast<std::size_t>(letter - name.begin())] ^= 0x20;
    struct stat st, own;
    if (fstatat(targetDir.fd.Get(), other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        targetFoldsCase = unique || (fstatat(targetDir.fd.Get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                                     IdentityOf(own) == IdentityOf(st));
    else if (errno == ENOENT)
        targetFoldsCase = false;
    else
        return;  // no answer now: the next name asks again
    foldsCase[targetDir.device] = *targetFoldsCase;
}

// Whether the file `name` in the current target folder is one this run wrote, under
// this name or another that the folder takes for it.
bool FileCopier::Impl::WrittenHere(const std::string& name) const
{
    return targetFoldsCase == true && written.Contains(NameKey(targetDir.path + "/" + name));
}

// Records that the run wrote `name` in the current target folder, where that folder
// takes two names for one file.
void FileCopier::Impl::NoteWritten(const std::string& name)
{
    if (!targetFoldsCase)
        LearnFolding(name, false);
    if (targetFoldsCase == true)
        written.Insert(NameKey(targetDir.path + "/" + name));
}

// Whether the current target folder held a plain file `name` when it was read:
// read once per visit (while it stays the current folder), the first time this is asked there, so that a run that skips
// the files already there asks nothing per file. A name not seen (made since, or a
// link, or a folder too large to note) is left to the caller to ask about.
bool FileCopier::Impl::ListedPlainFile(const std::string& name)
{
    if (!plainFilesRead) {
        plainFilesRead = true;
        ReadPlainFiles();
    }
    return plainFiles.contains(name);
}

// Notes the names of the plain files of the current target folder (none where it
// cannot be read, or holds more than kMaxNotedFiles entries).
void FileCopier::Impl::ReadPlainFiles()
{
    constexpr std::size_t kMaxNotedFiles = 1 << 18;
    plainFiles.clear();
    const int fd = openat(targetDir.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return;
    }
    std::size_t entries = 0;
    while (const dirent* entry = readdir(dir)) {
        if (++entries > kMaxNotedFiles) {
            plainFiles.clear();
            break;
        }
        if (entries % 4096 == 0)
            Pause();  // a large folder takes a while: the caller's window answers meanwhile
        if (entry->d_type == DT_REG)
            plainFiles.insert(entry->d_name);
    }
    closedir(dir);
}

// Flushes every file system that received a file. Returns 0 or the first errno.
int FileCopier::Impl::FlushFileSystems()
{
    int first = 0;
    for (auto& [device, dir] : flushDirs) {
        if (dir.Get() >= 0 && syncfs(dir.Get()) != 0 && !first)
            first = errno;
    }
    return first;
}

// Whether a file system to flush may keep the flush waiting: one whose data goes to
// a device. A file system in memory (tmpfs, ramfs) has nothing to write.
bool FileCopier::Impl::FlushMayWait() const
{
    for (const auto& [device, dir] : flushDirs) {
        struct statfs fs;
        if (dir.Get() >= 0 && (fstatfs(dir.Get(), &fs) != 0 || (fs.f_type != TMPFS_MAGIC && fs.f_type != RAMFS_MAGIC)))
            return true;
    }
    return false;
}

// FlushFileSystems in a child process, calling the pause hook while it waits: a
// flush can take as long as a slow disk needs for the run's data, and the caller's
// window answers meanwhile. The child makes system calls only, as a child of a
// process with threads must. Then once more here, which finds little left to write
// and tells what the child could not (a write-back error seen after it ended).
// Where no child can be made, flushes here only.
int FileCopier::Impl::FlushAside()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(FlushFileSystems() & 0xff);
    if (child < 0)
        return FlushFileSystems();
    const int done = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    int status = 0;
    pollfd ended{done, POLLIN, 0};
    for (int polled; done >= 0 && ((polled = poll(&ended, 1, 50)) == 0 || (polled < 0 && errno == EINTR));)
        Pause();  // not done within 50 ms: let the window answer, then wait again
    if (done >= 0)
        close(done);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int confirmed = FlushFileSystems();
    const int aside = WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
    return aside ? aside : confirmed;
}

// Gives the complete copy `dst` of `src` (`source` as it is, at `path`), made on the
// file system `device`, the source's attributes, permission bits and times. Returns
// whether it got an access ACL. A file system that cannot keep modes or times (FAT)
// must not fail the copy: those are best effort.
bool FileCopier::Impl::KeepSourceMetadata(int src, int dst, const struct stat& source, dev_t device,
                                          std::string_view path)
{
    const bool acl = attributes.Copy(src, dst, source, device, path);
    const mode_t mode = source.st_mode & 0777;
    if ((mode & ~tree.Umask()) != mode)
        (void)fchmod(dst, mode);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    (void)futimens(dst, times);
    return acl;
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
    struct stat old{};
    if (!replace) {
        // No atomic no-replace rename here: a hard link fails on an existing name too.
        if (linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0) {
            unlinkat(dir, temp.c_str(), 0);
            return 0;
        }
        if (errno == EEXIST)
            return EEXIST;
        if (fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
    } else {
        if (const int e = CheckReplaceable(name, source, &old))
            return e;
        KeepOwner(-1, temp, old, source, attributes.CopiedAccessAcl());
    }
    return renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

FileCopier::FileCopier(const std::string& targetRoot) : impl_(std::make_unique<Impl>(targetRoot))
{
    impl_->uid = geteuid();
    impl_->gid = getegid();
    clock_gettime(CLOCK_REALTIME, &impl_->started);
}

FileCopier::~FileCopier() = default;

void FileCopier::ProtectSource(const std::string& sourceRoot, const std::vector<DirIdentity>& listed)
{
    impl_->tree.ProtectSource(sourceRoot, listed);
    impl_->targetDir.fd.Reset();  // opened before the source was barred: opened anew
}

int FileCopier::Copy(std::string_view source, std::string_view relative, bool replace, EntryKind kind)
{
    const PathParts from = SplitPath(source);
    const PathParts to = SplitRelative(relative);
    // The target's folder comes first, whatever becomes of the file: a folder whose
    // files cannot be copied is still recreated.
    if (const int e = impl_->OpenTargetDir(to.dir, &from.dir))
        return e;
    if (kind == EntryKind::Special)
        return EINVAL;  // a FIFO, socket or device is never opened
    if (kind == EntryKind::Dangling)
        return ENOENT;
    if (const int e = impl_->OpenSourceDir(from.dir))
        return e;
    Fd src(openat(impl_->sourceDir.fd.Get(), from.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (src.Get() < 0 || fstat(src.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;

    const mode_t mode = st.st_mode & 0777;
    std::string temp;
    Fd dst(impl_->CreateTemporary(mode, temp));
    if (dst.Get() < 0) {  // no temporary in a folder closed to the user: the file itself may still be writable
        if (errno != EACCES || !replace)
            return errno;
        const int e = impl_->ReplaceInPlace(src.Get(), to.name, st);
        if (e == 0)
            impl_->NoteWritten(to.name);
        return e;
    }
    impl_->GuardGroup(dst.Get(), st, impl_->targetDir.newGroup);  // before the data, which a named temporary shows
    if (!temp.empty() && !impl_->targetFoldsCase)
        impl_->LearnFolding(temp, true);  // a hidden name of this run's own: its twin is itself
    int error = impl_->CopyData(src.Get(), dst.Get(), st);
    if (!error) {
        // After the data, whose writing drops a capability; before the name, which shows the file.
        impl_->KeepSourceMetadata(src.Get(), dst.Get(), st, impl_->targetDir.device, source);
        if (temp.empty())
            error = impl_->PublishUnnamed(dst, to.name, replace, st, temp);
        else if (close(dst.Release()) != 0)
            error = errno;
        else
            error = impl_->Publish(temp, to.name, replace, st);
    }
    if (error && !temp.empty())
        unlinkat(impl_->targetDir.fd.Get(), temp.c_str(), 0);
    if (!error && impl_->targetFoldsCase != false)  // not where the folder keeps case apart: no call
        impl_->NoteWritten(to.name);
    return error;
}

bool FileCopier::TargetFileExists(std::string_view relative)
{
    // A file in the folder that is open already (the listing hands out a folder's
    // files one after another) needs the path split no further.
    const std::size_t slash = relative.rfind('/');
    const std::string_view dir = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    std::string name(relative.substr(slash == std::string_view::npos ? 0 : slash + 1));
    if (impl_->targetDir.fd.Get() < 0 || dir != impl_->targetDir.path) {
        PathParts at = SplitRelative(relative);
        if (impl_->OpenTargetDir(at.dir, nullptr) != 0)
            return false;
        name = std::move(at.name);
    }
    if (name.empty() || name == ".")
        return false;
    // A file this run wrote is not one that existed: its name's second source fails.
    if (impl_->WrittenHere(name))
        return false;
    if (impl_->ListedPlainFile(name))
        return true;  // no call: the folder was read once
    struct stat st;
    return fstatat(impl_->targetDir.fd.Get(), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
}

void FileCopier::SetPauseHook(std::function<void()> hook) { impl_->pause = std::move(hook); }

std::vector<AttributeLoss> FileCopier::TakeAttributeLosses() { return impl_->attributes.TakeLosses(); }

int FileCopier::Flush()
{
    impl_->targetDir.fd.Reset();
    impl_->tree.FinishFolders();
    return impl_->pause && impl_->FlushMayWait() ? impl_->FlushAside() : impl_->FlushFileSystems();
}

}  // namespace ferrix
