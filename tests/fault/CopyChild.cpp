// A copy in a process of its own, for faults that must not touch the test
// process: a fault layer loaded into it, a file size limit, a crash.
// Usage: fault_copy [--keep] SOURCE TARGET-DIRECTORY RELATIVE
// Copies SOURCE to RELATIVE below TARGET-DIRECTORY (replacing it unless --keep),
// flushes, and prints "copy=E flush=E" with the errno values of the two steps (0
// for success).
#include <cstdio>
#include <cstring>

#include "system/FileCopy.h"

int main(int argc, char** argv)
{
    const bool keep = argc == 5 && std::strcmp(argv[1], "--keep") == 0;
    if (argc != 4 + (keep ? 1 : 0)) {
        std::fprintf(stderr, "usage: fault_copy [--keep] SOURCE TARGET-DIRECTORY RELATIVE\n");
        return 2;
    }
    ferrix::FileCopier copier(argv[argc - 2]);
    const int copy = copier.Copy(argv[argc - 3], argv[argc - 1], !keep);
    const int flush = copier.Flush();
    std::printf("copy=%d flush=%d\n", copy, flush);
    return 0;
}
