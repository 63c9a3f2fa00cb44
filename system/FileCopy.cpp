// What the file copy does alike on every system.
#include "system/FileCopy.h"

#include <cerrno>

namespace ferrix {

// Copies the jobs' files one after another, each as Copy does.
void FileCopier::CopyOneByOne(std::span<CopyJob> jobs, bool replace)
{
    for (CopyJob& job : jobs) {
        if (!replace && TargetFileExists(job.relative)) {
            job.skipped = true;
            continue;
        }
        job.error = Copy(job.source, job.relative, replace, job.kind);
        job.losses = TakeAttributeLosses();
    }
}

}  // namespace ferrix
