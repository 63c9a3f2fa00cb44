/*
 * Measures a file-copy program for a benchmark: child processes are started and timed with their
 * CPU use, and the main window is driven through one copy run from a click until its log window
 * appears. Flush time is counted by an interposed syncfs whose total lives in memory shared across
 * fork. Peak memory comes from resetting and reading VmHWM. A run's figures are printed as one
 * "FERRIX key=value" line that a parent process reads back with ParseReport. Separate entry points
 * time the log window's appending, showing and scrolling, and a single beep.
 */
#include "bench/Runs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <new>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/TFormMain.h"
#include "log/TFormLog.h"
#include "tests/driver/UiDriver.h"
#include "ui/Application.h"
#include "ui/Shell.h"

extern char** environ;

namespace {

// The time Ferrix's flushes took, in memory shared with the child process in which
// the run flushes while its window answers: mapped when the program starts, before
// any child is made.
double* const flushTotal = [] {
    void* const shared = mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // If the shared mapping fails, the counter is an ordinary heap value, which a child's
    // additions do not reach.
    return shared == MAP_FAILED ? new double(0) : new (shared) double(0);
}();
double& flushSeconds = *flushTotal;

}  // namespace

// Ferrix's final flush, timed: this definition takes the place of the C library's
// for the code linked into the benchmark, so the flush shows as its own figure (the
// flush in the child process and the one that confirms it, added up).
extern "C" int syncfs(int fd) noexcept
{
    const double start = ferrix::bench::Now();
    // The kernel is called directly, since calling syncfs here would call this very definition
    // again.
    const int result = static_cast<int>(syscall(SYS_syncfs, fd));
    flushSeconds += ferrix::bench::Now() - start;
    return result;
}

namespace ferrix::bench {

double Now()
{
    // Seconds on the monotonic clock; only differences between two stamps are durations.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

// This process's environment with `additions` (NAME=value) put in, replacing any
// variable of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& additions)
{
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        // The name keeps its '=', so "PATH=/bin" is replaced only by an addition starting "PATH=",
        // not "PATHX=". An entry without '=' gives an empty name, which any addition matches, so
        // such an entry is dropped whenever there are additions.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : additions)
            replaced = replaced || added.starts_with(name);
        if (!replaced)
            result.push_back(entry);
    }
    // Additions go at the end in their given order; two additions of one name are both kept.
    result.insert(result.end(), additions.begin(), additions.end());
    return result;
}

// A null-terminated array of pointers into `strings`, as argv and envp need; it is valid only
// while `strings` lives unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Each argument is followed by a space, unquoted; used only in error messages.
std::string CommandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv)
        line += arg + " ";
    return line;
}

// Reads `fd` to its end.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        // An interrupted read is retried; end of file or any other error returns what was read so
        // far.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return text;
    }
}

// Watches for the log window: notes when it is shown and closes it, as the user would.
class LogWindowCloser {
public:
    // The poller runs Poll, which closes whatever modal window is up; OnShow stamps only the first
    // showing.
    explicit LogWindowCloser(TFormLog& log) : log_(log), poller_(1, [this] { Poll(); })
    {
        log_.OnShow = [this](TObject*) {
            if (shownAt == 0)
                shownAt = Now();
        };
    }
    // The log form outlives this object, so its handler must not keep pointing at it.
    ~LogWindowCloser() { log_.OnShow = nullptr; }
    LogWindowCloser(const LogWindowCloser&) = delete;
    LogWindowCloser& operator=(const LogWindowCloser&) = delete;

    // Stays 0 when the log window never showed, which RunFerrix treats as a failed run.
    double shownAt = 0;
    std::string unexpected;  // the title of any other modal window that opened

private:
    void Poll()
    {
        const std::optional<test::ModalView> modal = test::ActiveModal();
        if (!modal)
            return;
        // A modal other than the log is recorded (the last one wins) but still closed, so the run
        // can go on.
        if (modal->form != &log_)
            unexpected = modal->title.empty() ? "(untitled)" : modal->title;
        // A modal with no form is a message box and is dismissed instead.
        if (modal->form)
            test::CloseByUser(*modal->form);
        else
            test::DismissBox();
    }
    TFormLog& log_;
    test::Poller poller_;
};

// Shows `log` and returns the seconds until it is drawn.
double TimeShowing(TFormLog& log)
{
    const double start = Now();
    log.Show();
    if (!test::WaitShown(log))
        throw std::runtime_error("the log window was not shown");
    // Handles the messages that showing queued before the clock is read, so drawing is counted.
    TApplication::Instance()->ProcessMessages();
    return Now() - start;
}

// Shows `log`, drags its scroll bar to the middle, the top and the end, and hides it again.
void MeasureShowing(TFormLog& log, LogWindowFigures& figures)
{
    // The line figures are taken before showing, from the memo's store.
    const LineStore& lines = *log.Memo1->Lines();
    figures.lines = static_cast<double>(lines.Count());
    figures.textBytes = static_cast<double>(lines.Bytes());
    figures.storeBytes = static_cast<double>(lines.MemoryUsed());
    figures.showSeconds = TimeShowing(log);
    for (const double place : {0.5, 0.0, 1.0}) {
        const double start = Now();
        test::ScrollMemo(*log.Memo1, place);
        // Keeps the slowest of the three drags, starting from the value already in `figures`.
        figures.scrollSeconds = std::max(figures.scrollSeconds, Now() - start);
    }
    log.Hide();
}

}  // namespace

// Starts argv[0], looked up on PATH, with the merged environment. Standard output is captured into
// `output` or sent to /dev/null, while standard error is inherited. It then waits for the child
// and takes its CPU times. Throws if the spawn fails, or if the child is killed or exits non-zero.
ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                      bool keepOutput)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> env = EnvironmentWith(environment);
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the child; dup2 onto fd 1 gives the child a copy
    // without the flag.
    if (keepOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    run.started = Now();
    pid_t pid = 0;
    // The temporary pointer arrays live to the end of this full expression, so they stay valid
    // during the call.
    const int error = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, Pointers(args).data(),
                                   Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        // The parent's write end must be closed first, or the read below would never reach end of
        // file.
        close(pipeFds[1]);
        if (error == 0)
            run.output = ReadAll(pipeFds[0]);
        close(pipeFds[0]);
    }
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    int status = 0;
    struct rusage usage{};
    // Retried on EINTR; `usage` receives only this child's resource use.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Wall time covers the spawn and the reading of output as well as the run.
    run.seconds = Now() - run.started;
    run.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    run.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + CommandLine(argv));
    return run;
}

double RunCommand(const std::vector<std::string>& argv) { return RunProcess(argv).seconds; }

// "--" keeps a path beginning with '-' from being read as an option.
void RemoveTree(const std::string& path) { RunCommand({"rm", "-rf", "--", path}); }

void MakeDir(const std::string& path) { RunCommand({"mkdir", "-p", "--", path}); }

double SyncFileSystem(const std::string& path)
{
    // O_DIRECTORY makes the open fail unless `path` is a directory; the flush covers the whole
    // file system holding it.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    const double start = Now();
    syscall(SYS_syncfs, fd);  // not through syncfs(): that one counts Ferrix's flushes
    const double seconds = Now() - start;
    close(fd);
    return seconds;
}

FerrixRun RunFerrix(const std::string& source, const std::string& target, const FerrixOptions& options,
                    const std::string& programDir, std::size_t expectCopied, std::size_t expectTotal)
{
    TFormMain main(nullptr);
    TFormLog log(nullptr);
    // The global form pointers name these stack objects for the length of the run.
    FormMain = &main;
    FormLog = &log;
    main.ProgramDir = programDir;
    main.Show();
    if (!test::WaitShown(main))
        throw std::runtime_error("the main window was not shown");
    main.Edit1->SetText(source);
    main.Edit2->SetText(target);
    main.CheckBox1->SetChecked(options.skipExisting);
    main.CheckBox4->SetChecked(options.logFile);
    main.CheckBox2->SetChecked(options.beep);
    FerrixRun run;
    run.readyAt = Now();

    std::string last;
    {
        LogWindowCloser closer(log);
        malloc_trim(0);  // what earlier work freed must not hide this run's peak
        const double rssBefore = static_cast<double>(StatusKiB("VmRSS"));
        ResetPeakMemory();
        const double flushBefore = flushSeconds;
        const double start = Now();
        // The click returns only after the copy run, during which the closer stamps and closes the
        // log window.
        test::Click(*main.Button1);
        run.seconds = closer.shownAt - start;
        // A difference of the shared counter, so flushes done in a child process are included.
        run.flushSeconds = flushSeconds - flushBefore;
        // Growth of the peak over the resident size before, in MiB: a peak of 307200 kB over
        // 204800 kB gives 102400 / 1024 = 100.
        run.peakMiB = (static_cast<double>(StatusKiB("VmHWM")) - rssBefore) / 1024;
        run.doneAt = Now();
        const int lines = log.Memo1->LineCount();
        last = lines > 0 ? log.Memo1->Line(lines - 1) : std::string();
        // Checked inside the block, while the closer still holds its findings.
        if (!closer.unexpected.empty() || closer.shownAt == 0)
            throw std::runtime_error("the copy run did not end as expected: " + closer.unexpected);
    }
    // The leading space means 3 of 5 does not accept a log ending "13 of 5 files copied."
    std::string summary = " ";
    summary.append(std::to_string(expectCopied)).append(" of ").append(std::to_string(expectTotal));
    summary.append(" files copied.");
    if (!last.ends_with(summary))
        throw std::runtime_error("the copy run did not end as expected: " + last);
    if (options.measureLogWindow)
        MeasureShowing(log, run.log);
    FormMain = nullptr;
    FormLog = nullptr;
    return run;
}

// One newline-ended line of key=value pairs, in the form ParseReport reads back.
std::string Report(const FerrixRun& run)
{
    char line[512];
    std::snprintf(line, sizeof line,
                  "FERRIX readyAt=%.6f seconds=%.6f flush=%.6f peakMiB=%.3f doneAt=%.6f lines=%.0f textBytes=%.0f "
                  "storeBytes=%.0f showSeconds=%.6f scrollSeconds=%.6f\n",
                  run.readyAt, run.seconds, run.flushSeconds, run.peakMiB, run.doneAt, run.log.lines,
                  run.log.textBytes, run.log.storeBytes, run.log.showSeconds, run.log.scrollSeconds);
    return line;
}

std::map<std::string, double> ParseReport(const std::string& output)
{
    std::map<std::string, double> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // "FERRIX-LOG" and "FERRIX-BEEP" lines also start with "FERRIX" and are parsed too; a
        // later key overwrites an earlier one.
        if (!line.starts_with("FERRIX"))
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const std::size_t equals = word.find('=');
            if (equals != std::string::npos)
                values[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
        }
    }
    if (values.empty())
        throw std::runtime_error("no report in the output: " + output);
    return values;
}

void MeasureLogWindow(std::size_t count)
{
    // The lines are made beforehand, so that only adding them is timed.
    std::string text;
    std::vector<std::size_t> ends;
    char line[160];
    for (std::size_t i = 0; i < count; ++i) {
        // For i = 12345 the directories are d2372 (12345 % 9973) and d0381 (12345 % 997), and the
        // file is e0012345.dat; a line longer than 159 characters is cut short.
        std::snprintf(line, sizeof line,
                      "12/16/26 09:41:07 File /dev/shm/ferrix-bench-Xy12Ab/million/target/d%04zu/d%04zu/e%07zu.dat "
                      "exists. Skipping.",
                      i % 9973, i % 997, i);
        text += line;
        // Cumulative end offsets: line i is text from ends[i-1] up to ends[i].
        ends.push_back(text.size());
    }
    TFormLog log(nullptr);
    malloc_trim(0);
    const double rssBefore = static_cast<double>(StatusKiB("VmRSS"));
    const double start = Now();
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        // A view into the prepared text, so nothing is built while the clock runs.
        log.Memo1->AddLine(std::string_view(text).substr(begin, end - begin));
        begin = end;
    }
    const double appendSeconds = Now() - start;
    // Resident-size growth from appending, in bytes.
    const double rssBytes = (static_cast<double>(StatusKiB("VmRSS")) - rssBefore) * 1024;
    LogWindowFigures figures;
    MeasureShowing(log, figures);
    TFormLog empty(nullptr);
    // A log window with no lines gives a baseline for the show time.
    const double emptyShow = TimeShowing(empty);
    std::printf("FERRIX-LOG lines=%zu appendMicros=%.4f textBytes=%.0f storeBytes=%.0f rssBytes=%.0f "
                "showSeconds=%.6f emptyShowSeconds=%.6f scrollSeconds=%.6f\n",
                count, appendSeconds / static_cast<double>(count) * 1e6, figures.textBytes, figures.storeBytes,
                rssBytes, figures.showSeconds, emptyShow, figures.scrollSeconds);
}

void MeasureBeep()
{
    const double start = Now();
    // Times a single beep call.
    MessageBeep();
    std::printf("FERRIX-BEEP seconds=%.6f\n", Now() - start);
}

}  // namespace ferrix::bench
