// Records each flush of a file system (syncfs) that the copy makes in this test
// program, with the state of the main window at that moment. The definition of
// syncfs in FlushProbe.cpp takes the place of the C library's for this program.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ferrix::test {

struct FlushSeen {
    dev_t device = 0;        // the file system flushed
    std::string status;      // the main window's status text
    bool copyButtonEnabled = false;
    int logLines = 0;  // lines in the log window
    bool ok = false;         // whether the flush succeeded
};

// Every flush since the last call, oldest first; clears the record.
std::vector<FlushSeen> TakeFlushes();

// Makes the next flush fail with `error` after it has really flushed, as a disk
// that reports a lost write-back does.
void FailNextFlush(int error);

}  // namespace ferrix::test
