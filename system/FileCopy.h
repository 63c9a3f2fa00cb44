// The file copy of the copy run. One FileCopier serves one run: it keeps the
// directories it works in open between files and remembers what each file
// system refused, so that no call is repeated in vain.
#pragma once

#include "system/DirSearch.h"

#include <memory>
#include <string_view>

namespace ferrix {

class FileCopier {
public:
    FileCopier();
    ~FileCopier();
    FileCopier(const FileCopier&) = delete;
    FileCopier& operator=(const FileCopier&) = delete;

    // Copies the file `source` (listed as `kind`) to `target`, keeping its permission
    // bits and times, and creates the target's directory with its missing parents
    // when absent. With `replace` an existing target file is replaced, unless it is
    // read-only, a directory or the source itself; without it an existing target is
    // left alone and the call fails with EEXIST. Returns 0, or the errno value of
    // the failure; after a failure the target is as it was and no temporary remains.
    // A FIFO, socket or device is refused without being read.
    int Copy(std::string_view source, std::string_view target, bool replace,
             EntryKind kind = EntryKind::Regular);

    // Flushes every file system that received a file to stable storage.
    // Returns 0, the errno value of the first failure, or ENOTSUP when the system
    // does not let this program flush (the data is then as safe as the system keeps it).
    int Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ferrix
