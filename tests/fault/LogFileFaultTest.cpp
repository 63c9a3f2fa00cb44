// The log file fails in every way it can: the program directory read-only, the
// log path a directory or a FIFO, a full disk. The copy completes, the log window
// gets every line, nothing hangs, and the file never holds half a record.
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "FaultRun.h"

namespace ferrix::test {
namespace {

// Fills the file system of `dir` with a file named "filler" until it is full.
void FillUp(const std::string& dir)
{
    const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
}

struct LogFileFault {
    const char* name;
    bool needsMounts;
    std::function<std::vector<Mount>(const std::string& programDir, const std::string& logFile)> inflict;
};

const LogFileFault kLogFileFaults[] = {
    {"ReadOnlyProgramDirectory", true,
     [](auto& dir, auto&) {
         std::vector<Mount> mounts;
         mounts.push_back(Mount::ReadOnlyBind(dir));
         return mounts;
     }},
    {"LogPathIsADirectory", false,
     [](auto&, auto& logFile) {
         MakeDirs(logFile);
         return std::vector<Mount>{};
     }},
    {"LogPathIsALink", false,  // to another file: never written through
     [](auto& dir, auto& logFile) {
         WriteFile(dir + "/elsewhere.txt", "");
         if (symlink((dir + "/elsewhere.txt").c_str(), logFile.c_str()) != 0)
             throw std::runtime_error("test set-up: cannot make the link " + logFile);
         return std::vector<Mount>{};
     }},
    {"ReadOnlyLogFile", false,  // refused even for root, who could write it
     [](auto&, auto& logFile) {
         WriteFile(logFile, "", 0444);
         return std::vector<Mount>{};
     }},
    {"LogPathIsAFifo", false,  // no reader: opening it must not wait for one
     [](auto&, auto& logFile) {
         if (mkfifo(logFile.c_str(), 0644) != 0)
             throw std::runtime_error("test set-up: cannot make the FIFO " + logFile);
         return std::vector<Mount>{};
     }},
    {"DiskFull", true,
     [](auto& dir, auto&) {
         std::vector<Mount> mounts;
         mounts.push_back(Mount::Tmpfs(dir, "size=64k"));
         FillUp(dir);
         return mounts;
     }},
};

void PrintTo(const LogFileFault& c, std::ostream* out) { *out << c.name; }

class LogFileFaultRun : public FaultRun, public testing::WithParamInterface<LogFileFault> {};

TEST_P(LogFileFaultRun, CopyCompletesAndTheWindowGetsEveryLine)
{
    if (GetParam().needsMounts)
        FERRIX_NEEDS_MOUNTS();
    const Files files = {{"a", "a"}, {"sub/b", "b"}};
    Plant(source, files);
    const std::vector<Mount> mounts = GetParam().inflict(forms.ProgramDir().Path(), forms.LogFile());
    const Lines log = Run();
    ExpectSound(log, files, {});
    EXPECT_EQ(log.size(), 1u);
    struct stat st;
    const bool written = stat(forms.LogFile().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    EXPECT_FALSE(written) << "a record reached the log file";
}

INSTANTIATE_TEST_SUITE_P(Faults, LogFileFaultRun, testing::ValuesIn(kLogFileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A record that the full disk cuts short is taken back out, so that the record
// written once there is room again starts on a line of its own.
TEST_F(FaultRun, AfterAFullDiskTheNextRecordStartsOnItsOwnLine)
{
    FERRIX_NEEDS_MOUNTS();
    const std::string dir = forms.ProgramDir().Path();
    const Mount small = Mount::Tmpfs(dir, "size=64k");
    const std::string old = std::string(4088, 'x') + "\r\n";  // 6 bytes short of a full page
    WriteFile(forms.LogFile(), old);
    FillUp(dir);
    Plant(source, {{"a", "a"}});

    Run();
    EXPECT_EQ(ReadFile(forms.LogFile()), old) << "a torn record stayed in the file";
    ASSERT_EQ(unlink((dir + "/filler").c_str()), 0);
    Run();
    EXPECT_EQ(ReadFile(forms.LogFile()), old + forms.LogLines().back() + "\r\n");
}

}  // namespace
}  // namespace ferrix::test
