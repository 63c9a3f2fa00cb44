// The extended attributes of the copy run's files and folders, POSIX ACLs among them
// (the xattrs "system.posix_acl_access" and, on folders, "system.posix_acl_default").
// Windows needs no such unit: CopyFileExW keeps a file's streams and extended attributes.
#pragma once

#include "system/FileCopy.h"

#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace ferrix {

class AttributeCopier {
public:
    explicit AttributeCopier(uid_t uid) : uid_(uid) {}

    // Gives `dst`, a new file or folder of this process on the file system `device`,
    // the extended attributes of `src` (`source` as it is; its path `path` for the
    // losses): all for root, but "security.capability" only where the source is root's
    // own too; for other users the "user." ones and the ACLs. What cannot be kept is
    // noted (see TakeLosses) and the copy goes on. Returns whether `dst` got an access ACL.
    bool Copy(int src, int dst, const struct stat& source, dev_t device, std::string_view path);

    // Gives the folder `name`, just made in `parent` for the source folder `sourceDir`,
    // the source folder's attributes, then the permission bits `made` again (an access
    // ACL brings the source's group bits, which the run keeps closed until it ends).
    void CopyFolder(const std::string& sourceDir, int parent, const std::string& name, mode_t made);

    // Whether the file of the last Copy got an access ACL.
    bool CopiedAccessAcl() const { return accessAcl_; }

    // The attributes not kept since the last call: per file, each one refused; per
    // target file system, only the first one it cannot hold at all (ENOTSUP).
    std::vector<AttributeLoss> TakeLosses() { return std::exchange(losses_, {}); }

private:
    bool Wanted(const std::string& name, const struct stat& source) const;
    bool CopyOne(int src, int dst, const std::string& name, dev_t device, std::string_view path);
    void Lost(const std::string& name, int error, dev_t device, std::string_view path);

    uid_t uid_;
    bool accessAcl_ = false;
    std::vector<char> names_;
    std::vector<char> value_;
    std::set<std::pair<dev_t, std::string>> unsupported_;  // (file system, attribute) never asked again
    std::set<dev_t> reported_;                             // file systems whose ENOTSUP is logged
    std::vector<AttributeLoss> losses_;
};

}  // namespace ferrix
