// The state of a FileCopier on POSIX systems, shared by the unit that copies one
// file at a time (FileCopy_posix.cpp) and the one that copies many at once through
// the kernel's submission ring (FileBatch_posix.cpp).
#pragma once

#include "system/FileCopy.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

#include "system/Attributes_posix.h"
#include "system/Descriptor_posix.h"
#include "system/IdentitySet.h"
#include "system/PathRules.h"
#include "system/SubmissionRing_posix.h"
#include "system/TargetTree_posix.h"

namespace ferrix {

// A temporary's name: ".ferrix-PID-N.tmp".
inline constexpr std::string_view kTempStart = ".ferrix-";
inline constexpr std::string_view kTempEnd = ".tmp";

// One directory kept open between files: the listing hands out a directory's
// files one after another, so most files reuse the descriptor of the last.
struct OpenDir {
    std::string path;  // for a target folder: its path below the target root
    Fd fd;
    dev_t device = 0;
    gid_t newGroup = 0;  // for a target folder: the group that a file made in it gets
};

inline bool RefusesReflink(int e) { return e == EOPNOTSUPP || e == EXDEV || e == EINVAL || e == ENOTTY || e == ENOSYS; }
inline bool RefusesCopyRange(int e) { return e == EXDEV || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }
inline bool RefusesNoReplace(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }
inline bool RefusesTmpfile(int e) { return e == EOPNOTSUPP || e == EISDIR || e == EINVAL || e == ENOENT; }

// `path` split at its last "/": the folder ("." when none, "/" for the root) and the name.
PathParts SplitPath(std::string_view path);

struct FileCopier::Impl {
    explicit Impl(const std::string& targetRoot) : tree(targetRoot, attributes) {}

    AttributeCopier attributes{geteuid()};  // before the tree, which uses it
    TargetTree tree;
    OpenDir sourceDir;
    OpenDir targetDir;
    // The paths (as NameKey) of the files this run wrote in folders that take two
    // names for one file (FAT, a case-blind folder): no other source file of the run
    // replaces one of them. Asked by name: FAT has no inodes, and a FUSE driver may
    // number one file differently under each name.
    IdentitySet written;
    // Per file system, once a name told: a FUSE driver may even number "Dir" and "dir"
    // as two folders, so that no folder could tell of the other.
    std::map<dev_t, bool> foldsCase;
    std::optional<bool> targetFoldsCase;         // of the current target folder's file system
    uid_t uid = 0;
    gid_t gid = 0;
    std::set<std::pair<dev_t, dev_t>> noReflink;
    std::set<std::pair<dev_t, dev_t>> noCopyRange;
    std::set<dev_t> noRenameNoReplace;
    std::set<dev_t> noTmpfile;
    bool noEmptyPathLink = false;
    std::map<dev_t, Fd> flushDirs;
    std::unordered_set<std::string> swept;       // target folders cleared of crashed runs' temporaries
    struct timespec started{};                   // when the copier was made
    std::vector<char> buffer;
    std::function<void()> pause;                 // called between pieces of a file's data
    off_t piece = 8 << 20;                       // the size of the next piece the system copies
    std::unordered_set<std::string> plainFiles;  // of the current target folder, when read
    bool plainFilesRead = false;
    std::vector<char> contents;                  // a batch's small files, read whole
    std::unique_ptr<SubmissionRing> ring;        // after contents, which it may still fill when broken
    bool ringTried = false;                      // whether the ring was asked for
    std::size_t batchedFiles = 0;
    const pid_t self = getpid();  // asked once: getpid is a system call
    const std::string tempPrefix = std::string(kTempStart) + std::to_string(self) + "-";
    unsigned long tempCounter = 0;

    int OpenSourceDir(const std::string& dir);
    int OpenTargetDir(const std::string& relative, const std::string* sourceDir);
    void SweepTemporaries();
    void SweepFolder(int dirFd, const std::string& folder);
    bool Abandoned(int dirFd, const std::string& name, pid_t pid);
    int CreateTemporary(mode_t mode, std::string& name);
    int LinkDescriptor(int fd, const std::string& name);
    int NameTemporary(int fd, std::string& name);
    int PublishUnnamed(Fd& dst, const std::string& name, bool replace, const struct stat& source, std::string& temp);
    int CopyData(int src, int dst, const struct stat& st);
    int CopyRange(int src, int dst, off_t from, off_t to, const struct stat& st, off_t& reached);
    int CopySparse(int src, int dst, const struct stat& st);
    int ReadWrite(int src, int dst);
    void FitPiece(std::chrono::steady_clock::duration took);
    void Pause() const;
    bool KeepSourceMetadata(int src, int dst, const struct stat& source, dev_t device, std::string_view path);
    int FlushFileSystems();
    int FlushAside();
    bool FlushMayWait() const;
    int Publish(const std::string& temp, const std::string& name, bool replace, const struct stat& source);
    int CheckReplaceable(const std::string& name, const struct stat& source, struct stat* old = nullptr);
    static int ReplaceRefusal(const struct stat& st, const struct stat& source);
    void KeepOwner(int fd, const std::string& name, const struct stat& old, const struct stat& source, bool acl);
    void GuardGroup(int fd, const struct stat& source, gid_t folderGroup);
    int ReplaceInPlace(int src, const std::string& name, const struct stat& source);
    int NarrowInPlace(int fd, const struct stat& old, const struct stat& source);
    void LearnFolding(const std::string& name, bool unique);
    bool WrittenHere(const std::string& name) const;
    void NoteWritten(const std::string& name);
    bool ListedPlainFile(const std::string& name);
    void ReadPlainFiles();
};

}  // namespace ferrix
