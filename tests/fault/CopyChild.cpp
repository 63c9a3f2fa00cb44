// A copy in a process of its own, for faults that must not touch the test
// process: a fault layer loaded into it, a file size limit, a crash.
// Usage: fault_copy [--keep | --pause FIFO] SOURCE TARGET-DIRECTORY RELATIVE
// Copies SOURCE to RELATIVE below TARGET-DIRECTORY (replacing it unless --keep),
// flushes, and prints "copy=E flush=E" with the errno values of the two steps (0
// for success). With --pause, the copier's pause hook tries to open FIFO for
// writing each time it is called, and " met" is printed after the flush's figure
// once one of those opens found a reader; the process ends itself after 30 s.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "system/FileCopy.h"

int main(int argc, char** argv)
{
    const bool keep = argc == 5 && std::strcmp(argv[1], "--keep") == 0;
    const char* const fifo = argc == 6 && std::strcmp(argv[1], "--pause") == 0 ? argv[2] : nullptr;
    if (argc != 4 + (keep ? 1 : 0) + (fifo ? 2 : 0)) {
        std::fprintf(stderr, "usage: fault_copy [--keep | --pause FIFO] SOURCE TARGET-DIRECTORY RELATIVE\n");
        return 2;
    }
    ferrix::FileCopier copier(argv[argc - 2]);
    bool met = false;
    if (fifo) {
        alarm(30);  // a flush that never lets the hook run would wait for ever
        copier.SetPauseHook([&] {
            const int end = open(fifo, O_WRONLY | O_NONBLOCK);  // ENXIO while no one reads
            met = met || end >= 0;
            if (end >= 0)
                close(end);
        });
    }
    const int copy = copier.Copy(argv[argc - 3], argv[argc - 1], !keep);
    const int flush = copier.Flush();
    std::printf("copy=%d flush=%d%s\n", copy, flush, met ? " met" : "");
    return 0;
}
