#include "system/DirSearch.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrix {

struct DirSearch::Impl {
    DIR* dir = nullptr;
    DirIdentity identity;
    int error = 0;

    ~Impl()
    {
        if (dir)
            closedir(dir);
    }
};

namespace {

EntryKind KindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    if (S_ISREG(mode))
        return EntryKind::Regular;
    return EntryKind::Special;
}

// The kind of an entry whose type readdir did not settle (a link, or an unknown
// type `link` false): a stat that follows links, and for an unknown type first one
// that does not, to tell a link. Returns Dangling when nothing is there.
EntryKind KindByStat(int dirFd, const char* name, bool& link)
{
    struct stat st;
    if (!link) {
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Regular;  // vanished or unreachable: the copy will report it
        link = S_ISLNK(st.st_mode);
        if (!link)
            return KindOfMode(st.st_mode);
    }
    if (fstatat(dirFd, name, &st, 0) == 0)
        return KindOfMode(st.st_mode);
    return EntryKind::Dangling;
}

}  // namespace

DirSearch::DirSearch() : impl_(std::make_unique<Impl>()) {}
DirSearch::~DirSearch() = default;

bool DirSearch::Open(const std::string& dir)
{
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    DIR* d = fdopendir(fd);
    if (!d) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    if (impl_->dir)
        closedir(impl_->dir);
    impl_->dir = d;
    impl_->error = 0;
    impl_->identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

bool DirSearch::Next(DirEntry& entry)
{
    if (!impl_->dir)
        return false;
    errno = 0;  // readdir tells an error from the end only through errno
    const dirent* e = readdir(impl_->dir);
    if (!e) {
        impl_->error = errno;
        return false;
    }
    entry.name = e->d_name;
    entry.link = e->d_type == DT_LNK;
    switch (e->d_type) {
    case DT_DIR: entry.kind = EntryKind::Directory; break;
    case DT_REG: entry.kind = EntryKind::Regular; break;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK: entry.kind = EntryKind::Special; break;
    default: entry.kind = KindByStat(dirfd(impl_->dir), e->d_name, entry.link); break;
    }
    return true;
}

DirIdentity DirSearch::Identity() const { return impl_->identity; }

int DirSearch::Error() const { return impl_->error; }

}  // namespace ferrix
