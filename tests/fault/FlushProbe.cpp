#include "FlushProbe.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "platform/Controls.h"

namespace ferrix::test {
namespace {

std::vector<FlushSeen>& Flushes()
{
    static std::vector<FlushSeen> flushes;
    return flushes;
}

}  // namespace

std::vector<FlushSeen> TakeFlushes() { return std::exchange(Flushes(), {}); }

}  // namespace ferrix::test

// Flushes the file system of `fd` with the system call itself, after noting it.
extern "C" int syncfs(int fd)
{
    using namespace ferrix;
    test::FlushSeen seen;
    struct stat st;
    if (fstat(fd, &st) == 0)
        seen.device = st.st_dev;
    if (FormMain) {
        seen.status = StatusText(FormMain->StatusBar1);
        seen.copyButtonEnabled = FormMain->Button1->isEnabled();
    }
    if (FormLog)
        seen.logLines = LineCount(FormLog->Memo1);
    const int result = static_cast<int>(syscall(SYS_syncfs, fd));
    seen.ok = result == 0;
    test::Flushes().push_back(seen);
    return result;
}
