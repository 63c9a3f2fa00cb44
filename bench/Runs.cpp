#include "bench/Runs.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "tests/driver/UiDriver.h"

extern char** environ;

namespace {

double flushSeconds = 0;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Ferrix's final flush, timed: this definition takes the place of the C library's
// for the code linked into the benchmark, so the flush shows as its own figure.
extern "C" int syncfs(int fd) noexcept
{
    const double start = Now();
    const int result = static_cast<int>(syscall(SYS_syncfs, fd));
    flushSeconds += Now() - start;
    return result;
}

namespace ferrix::bench {

namespace {

// A value in kB from /proc/self/status ("VmRSS", "VmHWM"); 0 when unknown.
long StatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// Resets the peak resident size (VmHWM) to the current one.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Watches for the log window: notes when it is shown and closes it, as the user would.
class LogWindowCloser {
public:
    explicit LogWindowCloser(TFormLog& log) : log_(log), poller_(1, [this] { Poll(); })
    {
        log_.OnShow = [this](TObject*) {
            if (shownAt == 0)
                shownAt = Now();
        };
    }
    ~LogWindowCloser() { log_.OnShow = nullptr; }
    LogWindowCloser(const LogWindowCloser&) = delete;
    LogWindowCloser& operator=(const LogWindowCloser&) = delete;

    double shownAt = 0;
    std::string unexpected;  // the title of any other modal window that opened

private:
    void Poll()
    {
        const std::optional<test::ModalView> modal = test::ActiveModal();
        if (!modal)
            return;
        if (modal->form != &log_)
            unexpected = modal->title.empty() ? "(untitled)" : modal->title;
        if (modal->form)
            test::CloseByUser(*modal->form);
        else
            test::DismissBox();
    }
    TFormLog& log_;
    test::Poller poller_;
};

}  // namespace

double RunCommand(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& arg : argv)
            line += arg + " ";
        throw std::runtime_error("failed: " + line);
    }
    return seconds;
}

void RemoveTree(const std::string& path) { RunCommand({"rm", "-rf", "--", path}); }

void MakeDir(const std::string& path) { RunCommand({"mkdir", "-p", "--", path}); }

double SyncFileSystem(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    const double start = Now();
    syscall(SYS_syncfs, fd);  // not through syncfs(): that one counts Ferrix's flushes
    const double seconds = Now() - start;
    close(fd);
    return seconds;
}

double FlushSecondsSoFar() { return flushSeconds; }

FerrixRun RunFerrix(const std::string& source, const std::string& target, bool skipExisting,
                    const std::string& programDir, std::size_t expectCopied, std::size_t expectTotal)
{
    TFormMain main(nullptr);
    TFormLog log(nullptr);
    FormMain = &main;
    FormLog = &log;
    main.ProgramDir = programDir;
    main.Show();
    if (!test::WaitShown(main))
        throw std::runtime_error("the main window was not shown");
    main.Edit1->SetText(source);
    main.Edit2->SetText(target);
    main.CheckBox1->SetChecked(skipExisting);

    LogWindowCloser closer(log);
    malloc_trim(0);  // what earlier runs freed must not hide this run's peak
    const double rssBefore = static_cast<double>(StatusKiB("VmRSS"));
    ResetPeakMemory();
    const double flushBefore = flushSeconds;
    const double start = Now();
    test::Click(*main.Button1);
    FerrixRun run{closer.shownAt - start, flushSeconds - flushBefore,
                  (static_cast<double>(StatusKiB("VmHWM")) - rssBefore) / 1024};

    const int lines = log.Memo1->LineCount();
    const std::string last = lines > 0 ? log.Memo1->Line(lines - 1) : std::string();
    const std::string summary =
        " " + std::to_string(expectCopied) + " of " + std::to_string(expectTotal) + " files copied.";
    FormMain = nullptr;
    FormLog = nullptr;
    if (!closer.unexpected.empty() || closer.shownAt == 0 || !last.ends_with(summary))
        throw std::runtime_error("the copy run did not end as expected: " + last);
    return run;
}

}  // namespace ferrix::bench
