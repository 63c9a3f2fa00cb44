#include "FlushProbe.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

#include "app/TFormMain.h"
#include "log/TFormLog.h"

namespace ferrix::test {
namespace {

std::vector<FlushSeen>& Flushes()
{
    static std::vector<FlushSeen> flushes;
    return flushes;
}

int& NextFlushError()
{
    static int error = 0;
    return error;
}

const pid_t programProcess = getpid();  // when the program starts, before any child is made

}  // namespace

std::vector<FlushSeen> TakeFlushes() { return std::exchange(Flushes(), {}); }

void FailNextFlush(int error) { NextFlushError() = error; }

}  // namespace ferrix::test

// Flushes the file system of `fd` with the system call itself, after noting it; in
// a child process (a flush made aside while the window answers) only flushes: the
// record is the test program's, and the flush it notes is the one made there.
extern "C" int syncfs(int fd)
{
    using namespace ferrix;
    if (getpid() != test::programProcess)
        return static_cast<int>(syscall(SYS_syncfs, fd));
    test::FlushSeen seen;
    struct stat st;
    if (fstat(fd, &st) == 0)
        seen.device = st.st_dev;
    if (FormMain) {
        seen.status = FormMain->StatusBar1->SimpleText();
        seen.copyButtonEnabled = FormMain->Button1->Enabled();
    }
    if (FormLog)
        seen.logLines = FormLog->Memo1->LineCount();
    int result = static_cast<int>(syscall(SYS_syncfs, fd));
    if (const int error = std::exchange(test::NextFlushError(), 0)) {
        errno = error;
        result = -1;
    }
    seen.ok = result == 0;
    test::Flushes().push_back(seen);
    return result;
}
