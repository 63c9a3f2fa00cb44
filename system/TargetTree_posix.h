// The folders below a copy run's target root: opened without following any link on
// the way, never one of the source's folders, and created where missing with the
// permission bits of the source folders they stand for.
#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

#include "system/Attributes_posix.h"
#include "system/Descriptor_posix.h"
#include "system/DirSearch.h"

namespace ferrix {

class TargetTree {
public:
    // Opens the directory `targetRoot`, following a link there now, once; a root that
    // cannot be opened fails every Open with its errno. A folder it makes gets the
    // attributes of its source folder through `attributes`, which must outlive it.
    TargetTree(const std::string& targetRoot, AttributeCopier& attributes);

    // The process's umask, read once when the tree was made.
    mode_t Umask() const { return umask; }

    // Bars the directory `sourceRoot` and, unless the root is one of them (a target
    // inside the source), the directories `listed` from every later Open; a root that
    // is the source, reached another way, fails every Open with EINVAL.
    void ProtectSource(const std::string& sourceRoot, const std::vector<DirIdentity>& listed);

    // Opens the folder `relative` below the root (its levels joined by single "/", ""
    // for the root); with `sourceDir` (the source folder it stands for) creates it and
    // its missing parents when absent. Returns a descriptor with `st` filled, or -1
    // with errno set (EINVAL for a folder of the source).
    int Open(const std::string& relative, const std::string* sourceDir, struct stat& st);

    // Gives the folders this tree created their source's permission bits, deepest first.
    void FinishFolders();

private:
    // A folder the run created open to its owner, whose source folder is not.
    struct MadeFolder {
        std::string relative;
        DirIdentity identity;
        mode_t mode;  // its permission bits at the end of the run
    };

    bool Allowed(const struct stat& folder) const;
    int OpenBeneath(const std::string& relative);
    int Walk(const std::string& relative, const std::string* sourceDir);
    int MakeFolder(int parent, const std::string& name, const std::string& sourceDir, std::optional<mode_t>& finalMode);

    Fd root;
    int rootError = 0;
    DirIdentity rootIdentity;
    std::vector<DirIdentity> forbidden;       // sorted: folders no copy may enter
    std::unordered_set<std::string> checked;  // folders below the root whose every level was checked
    std::vector<MadeFolder> madeFolders;
    bool noOpenat2 = false;
    mode_t umask = 0;
    AttributeCopier& attributes;
};

}  // namespace ferrix
