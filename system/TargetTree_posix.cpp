#include "system/TargetTree_posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrix {

namespace {

// An older kernel, or a filter (a container's) that forbids the call.
bool RefusesOpenat2(int e) { return e == ENOSYS || e == EPERM || e == E2BIG; }

// Where each level of the folder `relative` (as made by SplitRelative) ends in it.
std::vector<std::size_t> LevelEnds(const std::string& relative)
{
    std::vector<std::size_t> ends;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
        ends.push_back(slash);
    if (!relative.empty())
        ends.push_back(relative.size());
    return ends;
}

// `dir` without its last `levels` levels.
std::string Ancestor(std::string dir, std::size_t levels)
{
    for (; levels > 0; --levels) {
        const std::size_t slash = dir.rfind('/');
        dir.resize(slash == std::string::npos ? 0 : std::max<std::size_t>(slash, 1));
    }
    return dir;
}

}  // namespace

// Opens the directory `targetRoot` (a link there followed) and reads the umask.
TargetTree::TargetTree(const std::string& targetRoot, AttributeCopier& folderAttributes)
    : attributes(folderAttributes)
{
    umask = ::umask(0);
    ::umask(umask);
    root.Reset(open(targetRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (root.Get() < 0 || fstat(root.Get(), &st) != 0) {
        rootError = errno;
        return;
    }
    rootIdentity = IdentityOf(st);
    checked.insert("");
}

// Reads the identity of `sourceRoot` to bar it, with `listed` unless the root is among them.
void TargetTree::ProtectSource(const std::string& sourceRoot, const std::vector<DirIdentity>& listed)
{
    forbidden.clear();
    struct stat st;
    if (stat(sourceRoot.c_str(), &st) == 0)
        forbidden.push_back(IdentityOf(st));
    // A target inside the source lies among the listed folders, and so does all it
    // holds: there only the source directory itself is barred.
    if (std::find(listed.begin(), listed.end(), rootIdentity) == listed.end())
        forbidden.insert(forbidden.end(), listed.begin(), listed.end());
    std::sort(forbidden.begin(), forbidden.end());
    checked.clear();
    if (rootError == 0 && std::binary_search(forbidden.begin(), forbidden.end(), rootIdentity))
        rootError = EINVAL;  // the target is the source, reached another way
    checked.insert("");
}

// Opens (with `sourceDir`, makes) the folder `relative` below the root, checked on its way.
int TargetTree::Open(const std::string& relative, const std::string* sourceDir, struct stat& st)
{
    if (rootError) {
        errno = rootError;
        return -1;
    }
    // One call reaches a folder whose way is checked up to its parent; any other is walked.
    const std::size_t slash = relative.rfind('/');
    const bool wayChecked = !noOpenat2 && (relative.empty() || checked.contains(relative) ||
                                           checked.contains(relative.substr(0, slash == std::string::npos ? 0 : slash)));
    int fd = wayChecked ? OpenBeneath(relative) : Walk(relative, sourceDir);
    if (fd < 0 && errno == ENOENT && wayChecked && sourceDir)
        fd = Walk(relative, sourceDir);
    if (fd < 0)
        return -1;
    const int error = fstat(fd, &st) != 0 ? errno : Allowed(st) ? 0 : EINVAL;
    if (error) {
        close(fd);
        errno = error;
        return -1;
    }
    checked.insert(relative);
    return fd;
}

// Whether copies may enter the folder `folder`: none of the source's.
bool TargetTree::Allowed(const struct stat& folder) const
{
    return !std::binary_search(forbidden.begin(), forbidden.end(), IdentityOf(folder));
}

// Opens the existing folder `relative` below the root without following any link on
// the way (nor leaving the root by ".."). Returns a descriptor, or -1 with errno set.
int TargetTree::OpenBeneath(const std::string& relative)
{
    if (!noOpenat2) {
        struct open_how how{};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = syscall(SYS_openat2, root.Get(), relative.empty() ? "." : relative.c_str(), &how, sizeof how);
        if (fd >= 0 || !RefusesOpenat2(errno))
            return static_cast<int>(fd);
        noOpenat2 = true;  // the walk does the same, a level at a time
    }
    return Walk(relative, nullptr);
}

// Opens the folder `relative` below the root one level at a time, never following a
// link, and checks each level it opens against the source's folders. It starts at
// the deepest level already checked where a single call can open that. With
// `sourceDir` (the source folder that `relative` stands for) missing levels are
// created. Returns a descriptor, or -1 with errno set.
int TargetTree::Walk(const std::string& relative, const std::string* sourceDir)
{
    const std::vector<std::size_t> ends = LevelEnds(relative);
    std::size_t level = ends.size();
    while (level > 0 && (noOpenat2 || !checked.contains(relative.substr(0, ends[level - 1]))))
        --level;
    Fd dir(level == 0 ? -1 : OpenBeneath(relative.substr(0, ends[level - 1])));
    if (dir.Get() < 0 && (level == 0 || errno == ENOENT)) {  // removed since it was checked: from the root then
        level = 0;
        dir.Reset(fcntl(root.Get(), F_DUPFD_CLOEXEC, 0));
    }
    for (; dir.Get() >= 0 && level < ends.size(); ++level) {
        const std::size_t begin = level == 0 ? 0 : ends[level - 1] + 1;
        const std::string name = relative.substr(begin, ends[level] - begin);
        if (name == "..") {
            errno = EXDEV;  // as the single call refuses a way out of the root
            return -1;
        }
        int next = openat(dir.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        std::optional<mode_t> finalMode;
        if (next < 0 && errno == ENOENT && sourceDir) {
            if (const int e = MakeFolder(dir.Get(), name, Ancestor(*sourceDir, ends.size() - 1 - level), finalMode)) {
                errno = e;
                return -1;
            }
            next = openat(dir.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        dir.Reset(next);
        struct stat st;
        if (next < 0 || fstat(next, &st) != 0)
            return -1;
        if (!Allowed(st)) {
            errno = EINVAL;
            return -1;
        }
        checked.insert(relative.substr(0, ends[level]));
        if (finalMode)
            madeFolders.push_back({relative.substr(0, ends[level]), IdentityOf(st), *finalMode});
    }
    return dir.Release();
}

// Creates the folder `name` in `parent`, to have the permission bits of `sourceDir`
// with its sticky bit (as a file keeps its bits, whatever the umask), or a new
// folder's bits when that cannot be read. Until the run ends it is open to its
// owner (the run must be able to fill it) and closed to others' writes (nobody
// plants names in it meanwhile); `finalMode` receives the bits to give it then, when
// they differ. Returns 0 or errno (0 also when a folder of that name appeared
// meanwhile: it is left as it is).
int TargetTree::MakeFolder(int parent, const std::string& name, const std::string& sourceDir,
                           std::optional<mode_t>& finalMode)
{
    struct stat st;
    const mode_t wanted = stat(sourceDir.c_str(), &st) == 0 ? st.st_mode & (S_ISVTX | 0777) : 0777 & ~umask;
    const mode_t made = (wanted | S_IRWXU) & ~(S_IWGRP | S_IWOTH) & ~umask;
    if (mkdirat(parent, name.c_str(), made) != 0)
        return errno == EEXIST ? 0 : errno;
    attributes.CopyFolder(sourceDir, parent, name, made);
    if (made != wanted)
        finalMode = wanted;
    return 0;
}

// Gives the folders the run created their source's permission bits, deepest first
// (a parent closed to its owner would bar the way to its children). Best effort: a
// folder that stays open to its owner is no risk to anyone else.
void TargetTree::FinishFolders()
{
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made) {
        Fd fd(OpenBeneath(made->relative));
        struct stat st;
        if (fd.Get() >= 0 && fstat(fd.Get(), &st) == 0 && IdentityOf(st) == made->identity)
            (void)fchmod(fd.Get(), made->mode | (st.st_mode & S_ISGID));  // a set-group-id parent's mark stays
    }
    madeFolders.clear();
}

}  // namespace ferrix
