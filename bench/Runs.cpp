#include "bench/Runs.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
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
#include "platform/Controls.h"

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
class LogWindowCloser : public QObject {
public:
    explicit LogWindowCloser(TFormLog* log) : log_(log)
    {
        log_->installEventFilter(this);
        connect(&timer_, &QTimer::timeout, this, &LogWindowCloser::Poll);
        timer_.start(1);
    }
    double shownAt = 0;
    QString unexpected;  // the title of any other modal window that opened

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == log_ && event->type() == QEvent::Show && shownAt == 0)
            shownAt = Now();
        return false;
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal != log_)
            unexpected = modal->windowTitle();
        modal->close();
    }
    TFormLog* log_;
    QTimer timer_;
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
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        throw std::runtime_error("the main window was not shown");
    SetPathText(main.Edit1, source);
    SetPathText(main.Edit2, target);
    main.CheckBox1->setChecked(skipExisting);

    LogWindowCloser closer(&log);
    malloc_trim(0);  // what earlier runs freed must not hide this run's peak
    const double rssBefore = static_cast<double>(StatusKiB("VmRSS"));
    ResetPeakMemory();
    const double flushBefore = flushSeconds;
    const double start = Now();
    QTest::mouseClick(main.Button1, Qt::LeftButton);
    FerrixRun run{closer.shownAt - start, flushSeconds - flushBefore,
                  (static_cast<double>(StatusKiB("VmHWM")) - rssBefore) / 1024};

    const QString last = log.Memo1->toPlainText().section('\n', -1);
    const QString summary = QStringLiteral(" %1 of %2 files copied.").arg(expectCopied).arg(expectTotal);
    FormMain = nullptr;
    FormLog = nullptr;
    if (!closer.unexpected.isEmpty() || closer.shownAt == 0 || !last.endsWith(summary))
        throw std::runtime_error("the copy run did not end as expected: " + last.toStdString());
    return run;
}

}  // namespace ferrix::bench
