#include "system/Attributes_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/xattr.h>
#include <unistd.h>

namespace ferrix {

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kDefaultAcl = "system.posix_acl_default";
constexpr std::string_view kCapability = "security.capability";
constexpr std::size_t kLargestValue = 65536;  // the kernel's limit for one value

bool Unsupported(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

// Closes a descriptor on scope exit.
struct Closer {
    int fd;
    ~Closer()
    {
        if (fd >= 0)
            close(fd);
    }
};

}  // namespace

// Whether this process copies the attribute `name` of a file or folder `source`.
bool AttributeCopier::Wanted(const std::string& name, const struct stat& source) const
{
    if (name == kDefaultAcl)
        return S_ISDIR(source.st_mode);
    if (name == kCapability)
        return uid_ == 0 && source.st_uid == 0;  // a privilege never passes to another owner's file
    if (uid_ == 0)
        return true;
    // Others may set only these: asking for "trusted." or "security." is in vain.
    return name.starts_with("user.") || name == kAccessAcl;
}

bool AttributeCopier::Copy(int src, int dst, const struct stat& source, dev_t device, std::string_view path)
{
    accessAcl_ = false;
    if (names_.empty())
        names_.resize(1024);
    ssize_t size = flistxattr(src, names_.data(), names_.size());  // the one call for a file without any
    while (size < 0 && errno == ERANGE) {
        const ssize_t needed = flistxattr(src, nullptr, 0);
        if (needed < 0)
            return false;
        names_.resize(static_cast<std::size_t>(needed) + 1024);  // room for one added meanwhile
        size = flistxattr(src, names_.data(), names_.size());
    }
    // A source that cannot list them (ENOTSUP: its file system holds none) has none to keep.
    for (ssize_t at = 0; at < size;) {
        const std::string name(names_.data() + at);
        at += static_cast<ssize_t>(name.size()) + 1;
        if (Wanted(name, source) && !unsupported_.contains({device, name}) && CopyOne(src, dst, name, device, path))
            accessAcl_ = accessAcl_ || name == kAccessAcl;
    }
    return accessAcl_;
}

// Copies the attribute `name` of `src` to `dst`. Returns whether it was set.
bool AttributeCopier::CopyOne(int src, int dst, const std::string& name, dev_t device, std::string_view path)
{
    if (value_.empty())
        value_.resize(kLargestValue);
    const ssize_t size = fgetxattr(src, name.c_str(), value_.data(), value_.size());
    if (size < 0)
        return false;  // removed since it was listed (ENODATA): nothing to keep
    if (fsetxattr(dst, name.c_str(), value_.data(), static_cast<std::size_t>(size), 0) == 0)
        return true;
    Lost(name, errno, device, path);
    return false;
}

// Notes that the attribute `name` of `path` could not be kept on the file system `device`.
void AttributeCopier::Lost(const std::string& name, int error, dev_t device, std::string_view path)
{
    if (!Unsupported(error)) {
        if (!losses_.empty() && losses_.back().path == path && !Unsupported(losses_.back().error))
            ++losses_.back().others;  // one line per file, though it hold hundreds
        else
            losses_.push_back({std::string(path), name, error});
        return;
    }
    // A file system that cannot hold it says so for every file: noted once, never asked again.
    unsupported_.insert({device, name});
    if (reported_.insert(device).second)
        losses_.push_back({std::string(path), name, error});
}

void AttributeCopier::CopyFolder(const std::string& sourceDir, int parent, const std::string& name, mode_t made)
{
    if (listxattr(sourceDir.c_str(), nullptr, 0) <= 0)
        return;  // none, as nearly always: one call
    const Closer src{open(sourceDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const Closer dst{openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat source, target;
    if (src.fd < 0 || dst.fd < 0 || fstat(src.fd, &source) != 0 || fstat(dst.fd, &target) != 0)
        return;  // best effort: the folder stays as made
    if (target.st_uid != uid_)
        return;  // not the folder just made: another's, swapped in meanwhile
    if (Copy(src.fd, dst.fd, source, target.st_dev, sourceDir))
        (void)fchmod(dst.fd, made);  // the ACL's mask follows the group bits
}

}  // namespace ferrix
