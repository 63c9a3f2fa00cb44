// The file copy of the copy run. One FileCopier serves one run into one target
// directory: it keeps the directories it works in open between files and
// remembers what each file system refused, so that no call is repeated in vain.
#pragma once

#include "system/DirSearch.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ferrix {

// An extended attribute (or ACL) of the file or folder `path` that its copy could not keep.
struct AttributeLoss {
    std::string path;
    std::string attribute;
    int error;       // errno value
    int others = 0;  // further attributes of the same file refused after it
};

// One file of a batch: what Copy takes, and what became of it.
struct CopyJob {
    std::string_view source;
    std::string_view relative;
    EntryKind kind = EntryKind::Regular;
    int error = 0;         // out: 0, or the errno value as Copy returns it
    bool skipped = false;  // out: left alone, a file being there already (TargetFileExists)
    std::vector<AttributeLoss> losses;  // out: what its copy could not keep
};

class FileCopier {
public:
    // Copies into the directory `targetRoot`. A link there is followed now, once:
    // below it no folder is ever reached through a link (or a junction), so that
    // nothing outside the target can be written, whatever is planted or swapped in
    // during the run. A root that cannot be opened fails every copy with its errno.
    explicit FileCopier(const std::string& targetRoot);
    ~FileCopier();
    FileCopier(const FileCopier&) = delete;
    FileCopier& operator=(const FileCopier&) = delete;

    // Keeps the run from writing into its own source: from now on a copy fails with
    // EINVAL when a folder on its way below the target root is the directory
    // `sourceRoot` or, unless the target root is one of them itself (a target inside
    // the source), one of the directories `listed` that the listing read.
    void ProtectSource(const std::string& sourceRoot, const std::vector<DirIdentity>& listed);

    // Creates the folder of `relative` below the target root with its missing parents
    // when absent (whether the file can then be copied or not), each with the
    // permission bits of the source folder it stands for (`relative`'s folders are the
    // last folders of `source`'s path); then copies the file `source` (listed as
    // `kind`) to `relative`, keeping its permission bits and times.
    // With `replace` an existing target file is replaced, unless it is read-only, a
    // directory or the source itself; without it an existing target is left alone and
    // the call fails with EEXIST. Where the folder may take two names for one file
    // ("A" and "a"), a file this copier wrote is not replaced (EEXIST): the first stays. Returns 0, or the errno value of the failure; after a
    // failure the target is as it was and no temporary remains. A FIFO, socket or
    // device is refused without being read.
    int Copy(std::string_view source, std::string_view relative, bool replace,
             EntryKind kind = EntryKind::Regular);

    // Copies each job's file as Copy(source, relative, replace, kind) does, with the
    // same result, and the same effects on the target as copying them one after
    // another, but many at once where the system can (Linux's submission ring): each
    // file stays unnamed until complete, as always. Without `replace`, a job whose
    // target file exists as TargetFileExists tells is skipped, unread.
    void CopyBatch(std::span<CopyJob> jobs, bool replace);

    // How many files CopyBatch handed to the system together so far (0 where it
    // copies one at a time).
    std::size_t BatchedFiles() const;

    // How many files a batch should hold at most: 1 where CopyBatch copies one file
    // at a time anyway, so that the caller's progress follows every file.
    std::size_t BatchLimit();

    // True only if a regular file (or a link to one) that this copier did not write is
    // at `relative` below the target root, reached without a link on the way.
    bool TargetFileExists(std::string_view relative);

    // Ends the run: gives the folders it created their final permission bits (while
    // the run fills them, a folder stays open to its owner), then flushes every file
    // system that received a file to stable storage. Returns 0, the errno value of the
    // first failure, or ENOTSUP when the system does not let this program flush (the
    // data is then as safe as the system keeps it).
    int Flush();

    // Gives the copies a hook called now and then while a file's data is copied: between
    // its pieces, each of which the system copies in a short time, so that the caller
    // can answer its window during a large file. A file that the system clones whole
    // is one step, with no pause. An empty hook is not called.
    void SetPauseHook(std::function<void()> hook);

    // The attributes that copies could not keep since the last call (the data was
    // kept): each one a file system refused, and once per target file system the
    // first one it cannot hold at all. Always empty on Windows, whose file copy keeps
    // a file's streams and extended attributes.
    std::vector<AttributeLoss> TakeAttributeLosses();

    struct Impl;  // the system's part, opaque

private:
    // CopyBatch one file at a time.
    void CopyOneByOne(std::span<CopyJob> jobs, bool replace);

    std::unique_ptr<Impl> impl_;
};

}  // namespace ferrix
