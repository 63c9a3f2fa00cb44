// The copy run's benchmark: Ferrix's real copy run against cp and rsync on the
// same generated trees, alternating in one run. See the README for the command.
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/Runs.h"
#include "bench/Stats.h"
#include "bench/Syscalls.h"
#include "bench/Trees.h"
#include "copy/FileList.h"
#include "copy/ListFiles.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "ui/Application.h"

namespace ferrix::bench {

namespace {

constexpr std::uint64_t kSeed = 20100203;

struct Options {
    bool quick = false;
    int rounds = 5;
    std::string dir;      // where the work folder is made
    std::string diskDir;  // where the flush is measured on a disk, when `dir` is in memory
};

// How the target looks before each timed run.
enum class TargetState {
    Fresh,    // an empty folder
    Replace,  // a full copy made by cp -r just before (so its times differ from the source's)
    Full,     // a full copy made once before the scenario, left unchanged by the runs
};

// A tool: Ferrix (no command) or a command line.
struct Tool {
    std::string name;
    std::vector<std::string> command;  // cp ... or rsync ..., without the two folders

    bool IsFerrix() const { return command.empty(); }
    std::vector<std::string> Argv(const std::string& source, const std::string& target) const
    {
        std::vector<std::string> argv = command;
        const bool rsync = command[0] == "rsync";
        argv.push_back(source + (rsync ? "/" : "/."));  // the source's content into the target
        argv.push_back(target + (rsync ? "/" : ""));
        return argv;
    }
};

struct Scenario {
    std::string title;
    std::string source;
    std::size_t files = 0;
    TargetState state = TargetState::Fresh;
    std::vector<Tool> tools;  // Ferrix first, the tool it is measured against second
};

struct Sample {
    double seconds = 0;    // the run; for Ferrix from the click to the log window, its flush included
    double flush = 0;      // Ferrix: its final flush
    double peakMiB = 0;    // Ferrix: peak memory of the run
    double syncAfter = 0;  // writing what the run left in memory to disk, after the run
};

struct Goal {
    std::string text;
    std::string figure;
    bool met = false;
};

const Tool kFerrix{"Ferrix", {}};
const Tool kCp{"cp -r", {"cp", "-r"}};
const Tool kCpA{"cp -a", {"cp", "-a"}};
const Tool kRsync{"rsync -a", {"rsync", "-a"}};
const Tool kCpN{"cp -r -n", {"cp", "-r", "-n"}};
const Tool kRsyncIgnore{"rsync -a --ignore-existing", {"rsync", "-a", "--ignore-existing"}};

// Where a scenario's copies go: beside its source.
std::string TargetFor(const std::string& source) { return ExtractFileDir(source) + "/target"; }

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class Benchmark {
public:
    explicit Benchmark(const Options& options) : options_(options) {}
    // Works in the existing folder `work`; `disk`, when not empty, is a folder on
    // a disk-backed file system for the flush's own scenario.
    void Setup(const std::string& work, const std::string& disk)
    {
        work_ = work;
        disk_ = disk;
        programDir_ = work + "/program";
        MakeDir(programDir_);
    }
    void Run();

private:
    std::string MakeSource(const std::string& name, const TreeShape& shape, const std::string& base = {});
    Sample RunOnce(const Scenario& scenario, const Tool& tool);
    std::vector<std::vector<Sample>> RunScenario(const Scenario& scenario, int rounds);
    void Print(const Scenario& scenario, const std::vector<std::vector<Sample>>& samples);
    void Judge(const std::string& key, const Scenario& scenario, const std::vector<std::vector<Sample>>& samples,
               double goal);
    void RunScaleSeries();
    void MeasureListMemory(const std::string& source);
    void CountCalls();
    void RunDiskFlush();
    std::map<std::string, long> CountFor(const Tool& tool, const std::string& source, std::size_t files);
    void PrintGoals() const;

    Options options_;
    std::string work_;
    std::string disk_;
    std::string programDir_;
    std::vector<Goal> goals_;
    std::map<std::size_t, std::pair<double, double>> perFile_;  // files -> µs per file (Ferrix, cp -r)
    std::map<std::string, double> ratio_;
};

// Generates the tree `shape` in a new folder `name` of `base` (the work folder when
// empty). Returns its path.
std::string Benchmark::MakeSource(const std::string& name, const TreeShape& shape, const std::string& base)
{
    const std::string path = (base.empty() ? work_ : base) + "/" + name;
    MakeDir(path);
    std::fprintf(stderr, "generating %s ...\n", name.c_str());
    MakeTree(path, shape, kSeed);
    SyncFileSystem(path);
    return path;
}

// One timed run of `tool`, the target set up as the scenario says beforehand and
// everything written so far put on disk, so that no run pays for another's writing.
Sample Benchmark::RunOnce(const Scenario& scenario, const Tool& tool)
{
    const std::string target = TargetFor(scenario.source);
    if (scenario.state != TargetState::Full) {
        RemoveTree(target);
        MakeDir(target);
        if (scenario.state == TargetState::Replace)
            RunCommand(kCp.Argv(scenario.source, target));
    }
    std::remove((programDir_ + "/Ferrix-log.txt").c_str());
    SyncFileSystem(target);
    Sample sample;
    if (tool.IsFerrix()) {
        const bool skip = scenario.state == TargetState::Full;
        const FerrixRun run =
            RunFerrix(scenario.source, target, skip, programDir_, skip ? 0 : scenario.files, scenario.files);
        sample = {run.seconds, run.flushSeconds, run.peakMiB, 0};
    } else {
        sample.seconds = RunCommand(tool.Argv(scenario.source, target));
    }
    sample.syncAfter = SyncFileSystem(target);
    return sample;
}

// A warm-up run of every tool, then `rounds` rounds of one run each, the order
// turning by one tool each round. Returns the samples per tool.
std::vector<std::vector<Sample>> Benchmark::RunScenario(const Scenario& scenario, int rounds)
{
    std::fprintf(stderr, "%s: ", scenario.title.c_str());
    const std::string target = TargetFor(scenario.source);
    if (scenario.state == TargetState::Full) {
        RemoveTree(target);
        MakeDir(target);
        RunCommand(kCp.Argv(scenario.source, target));
    }
    const std::size_t count = scenario.tools.size();
    for (const Tool& tool : scenario.tools)
        RunOnce(scenario, tool);
    std::vector<std::vector<Sample>> samples(count);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % count;
            samples[i].push_back(RunOnce(scenario, scenario.tools[i]));
        }
        std::fprintf(stderr, "%d ", round + 1);
    }
    std::fprintf(stderr, "\n");
    return samples;
}

std::vector<double> Seconds(const std::vector<Sample>& samples, bool withoutFlush = false)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(withoutFlush ? s.seconds - s.flush : s.seconds);
    return values;
}

std::vector<double> Field(const std::vector<Sample>& samples, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(s.*field);
    return values;
}

std::vector<double> SecondsThenSync(const std::vector<Sample>& samples)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(s.seconds + s.syncAfter);
    return values;
}

void PrintRow(const std::string& name, const std::vector<double>& values, const std::string& ratio,
              const std::string& note = {})
{
    std::printf("  %-38s %8.3f  %7.3f - %-7.3f  %-9s %s\n", name.c_str(), Median(values), Min(values),
                Max(values), ratio.c_str(), note.c_str());
}

void Benchmark::Print(const Scenario& scenario, const std::vector<std::vector<Sample>>& samples)
{
    const std::string& base = scenario.tools[1].name;
    const std::vector<double> baseline = Seconds(samples[1]);
    std::printf("\n== %s (%zu rounds after a warm-up)\n", scenario.title.c_str(), samples[0].size());
    std::printf("  %-38s %8s  %-17s  %-9s\n", "", "median s", "min - max s", ("x " + base).c_str());
    const std::vector<double> ferrix = Seconds(samples[0], true);
    PrintRow("Ferrix (copying, without its flush)", ferrix, Format("%.2f", PairedRatio(ferrix, baseline)));
    PrintRow("  its final flush (syncfs)", Field(samples[0], &Sample::flush), "");
    PrintRow("  click to log window, flush included", Seconds(samples[0]),
             Format("%.2f", PairedRatio(Seconds(samples[0]), SecondsThenSync(samples[1]))),
             "(x " + base + " followed by sync)");
    for (std::size_t i = 1; i < scenario.tools.size(); ++i) {
        const std::vector<double> values = Seconds(samples[i]);
        std::string note = Format("then sync %.3f s", Median(Field(samples[i], &Sample::syncAfter)));
        if (scenario.tools[i].name.starts_with("rsync"))
            note += Format("; %.2f x Ferrix", PairedRatio(values, ferrix));
        PrintRow(scenario.tools[i].name, values, Format("%.2f", PairedRatio(values, baseline)), note);
    }
    const std::vector<double> peak = Field(samples[0], &Sample::peakMiB);
    std::printf("  peak memory of the Ferrix run: %.1f MiB median (%.1f - %.1f) above the resident size before the click\n"
                "    (VmHWM after resetting it through /proc/self/clear_refs, minus VmRSS before)\n",
                Median(peak), Min(peak), Max(peak));
}

// Records the scenario's goals: Ferrix (without its flush) at most `goal` times the
// second tool, and the rsync tool at least 2.5 times Ferrix.
void Benchmark::Judge(const std::string& key, const Scenario& scenario,
                      const std::vector<std::vector<Sample>>& samples, double goal)
{
    const std::vector<double> ferrix = Seconds(samples[0], true);
    const double ratio = PairedRatio(ferrix, Seconds(samples[1]));
    goals_.push_back({key + ": Ferrix <= " + Format("%.2f", goal) + " x " + scenario.tools[1].name,
                      Format("%.2f", ratio), ratio <= goal});
    for (std::size_t i = 2; i < scenario.tools.size(); ++i) {
        if (!scenario.tools[i].name.starts_with("rsync"))
            continue;
        const double rsync = PairedRatio(Seconds(samples[i]), ferrix);
        goals_.push_back({key + ": " + scenario.tools[i].name + " >= 2.5 x Ferrix", Format("%.2f", rsync),
                          rsync >= 2.5});
    }
}

// Ferrix and cp -r on fresh targets at 2,000 and 200,000 small files (20,000 comes
// from the small scenario), and how the time per file grows.
void Benchmark::RunScaleSeries()
{
    std::vector<std::size_t> sizes{2000};
    if (!options_.quick)
        sizes.push_back(200000);
    for (const std::size_t files : sizes) {
        const std::string source = MakeSource("scale-" + std::to_string(files), {files, files / 100, 0});
        const Scenario scenario{"scale: " + std::to_string(files) + " small files, fresh target", source, files,
                                TargetState::Fresh, {kFerrix, kCp}};
        const int rounds = files > 20000 ? std::max(2, options_.rounds - 2) : options_.rounds;
        const auto samples = RunScenario(scenario, rounds);
        Print(scenario, samples);
        perFile_[files] = {Median(Seconds(samples[0], true)) / files * 1e6, Median(Seconds(samples[1])) / files * 1e6};
        if (files > 20000)
            MeasureListMemory(source);
        RemoveTree(source);
    }
    std::printf("\n== time per file (median, fresh target, Ferrix without its flush)\n");
    for (const auto& [files, us] : perFile_)
        std::printf("  %7zu files: Ferrix %6.1f us, cp -r %6.1f us\n", files, us.first, us.second);
    if (perFile_.size() >= 2) {
        const double growth = perFile_.rbegin()->second.first / perFile_.begin()->second.first;
        std::printf("  growth %zu -> %zu files: Ferrix %.2f x, cp -r %.2f x\n", perFile_.begin()->first,
                    perFile_.rbegin()->first, growth,
                    perFile_.rbegin()->second.second / perFile_.begin()->second.second);
        goals_.push_back({"scale: time per file grows < 1.3 x from " + std::to_string(perFile_.begin()->first) +
                              " to " + std::to_string(perFile_.rbegin()->first) + " files",
                          Format("%.2f", growth), growth < 1.3});
    }
}

// Lists `source` as the copy run does and reports what the file list takes per file.
void Benchmark::MeasureListMemory(const std::string& source)
{
    FileList list;
    ListFiles(list, source, "*.*", true);
    list.Compact();
    std::size_t pathBytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i)
        pathBytes += list[i].size();
    const double files = static_cast<double>(list.Count());
    const double overhead = (static_cast<double>(list.MemoryUsed()) - static_cast<double>(pathBytes)) / files;
    std::printf("\n== file list memory at %zu files: %.1f bytes per file = %.1f path bytes + %.1f\n", list.Count(),
                static_cast<double>(list.MemoryUsed()) / files, static_cast<double>(pathBytes) / files, overhead);
    goals_.push_back({"file list: <= path bytes + 32 bytes per file (at " + std::to_string(list.Count()) + " files)",
                      Format("+%.1f", overhead), overhead <= 32});
}

// The system calls of one run of `tool` copying `source` (of `files` files) into a fresh target.
std::map<std::string, long> Benchmark::CountFor(const Tool& tool, const std::string& source, std::size_t files)
{
    const std::string target = TargetFor(source);
    RemoveTree(target);
    MakeDir(target);
    const std::vector<std::string> argv =
        tool.IsFerrix()
            ? std::vector<std::string>{ProgramFileName(), "--copy-once", source, target, std::to_string(files)}
            : tool.Argv(source, target);
    return CountSystemCalls(argv, work_ + "/strace.txt");
}

double CallsBetween(const std::map<std::string, long>& more, const std::map<std::string, long>& fewer,
                    const std::string& name)
{
    const auto count = [&](const std::map<std::string, long>& calls) {
        if (name.empty())
            return std::accumulate(calls.begin(), calls.end(), 0L, [](long sum, const auto& c) { return sum + c.second; });
        const auto found = calls.find(name);
        return found == calls.end() ? 0L : found->second;
    };
    return static_cast<double>(count(more) - count(fewer));
}

// System calls per copied small file: the difference between runs on 5,000 and
// 1,000 files (50 and 10 folders), so that start-up and the summary line cancel out.
void Benchmark::CountCalls()
{
    try {
        RunCommand({"strace", "-V"});
    } catch (const std::exception&) {
        std::printf("\n== system calls: strace is not installed (scripts/install-deps strace)\n");
        return;
    }
    const std::string fewer = MakeSource("calls-1000", {1000, 10, 0});
    const std::string more = MakeSource("calls-5000", {5000, 50, 0});
    constexpr double kFiles = 4000, kFolders = 40;
    std::printf("\n== system calls per copied small file (strace -f -c; fresh target; 5,000 minus 1,000 files)\n");
    for (const Tool& tool : {kFerrix, kCp, kCpA, kRsync}) {
        const auto a = CountFor(tool, fewer, 1000), b = CountFor(tool, more, 5000);
        std::printf("  %-10s %6.2f per file\n", tool.name.c_str(), CallsBetween(b, a, "") / kFiles);
        if (!tool.IsFerrix())
            continue;
        std::map<std::string, long> names(a);
        names.insert(b.begin(), b.end());
        for (const auto& [name, calls] : names)
            if (std::abs(CallsBetween(b, a, name)) / kFiles >= 0.005)
                std::printf("      %-18s %6.3f\n", name.c_str(), CallsBetween(b, a, name) / kFiles);
        const double perFile = CallsBetween(b, a, "") / kFiles;
        const double mkdirs = (CallsBetween(b, a, "mkdir") + CallsBetween(b, a, "mkdirat")) / kFolders;
        std::printf("      mkdir per target folder: %.2f; ioctl (reflink tries) beyond the first: %.0f\n", mkdirs,
                    CallsBetween(b, a, "ioctl"));
        goals_.push_back({"system calls per copied small file <= 9", Format("%.2f", perFile), perFile <= 9});
    }
    RemoveTree(fewer);
    RemoveTree(more);
}

void Benchmark::PrintGoals() const
{
    std::printf("\n== goals (medians of paired ratios from this run)\n");
    for (const Goal& goal : goals_)
        std::printf("  %-4s %-62s %s\n", goal.met ? "met" : "MISS", goal.text.c_str(), goal.figure.c_str());
}

void Benchmark::Run()
{
    const std::string small = MakeSource("small", {20000, 200, 0});
    const Scenario fresh{"small: 20,000 files of 1-8 KiB in 200 folders, fresh target", small, 20000,
                         TargetState::Fresh, {kFerrix, kCp, kCpA, kRsync}};
    auto samples = RunScenario(fresh, options_.rounds);
    Print(fresh, samples);
    Judge("small, fresh", fresh, samples, 1.00);
    perFile_[20000] = {Median(Seconds(samples[0], true)) / 20000 * 1e6, Median(Seconds(samples[1])) / 20000 * 1e6};

    const Scenario skip{"skip: the same 20,000 files, all present, \"Skip existing files\" (a log line each)", small,
                        20000, TargetState::Full, {kFerrix, kCpN, kRsyncIgnore}};
    samples = RunScenario(skip, options_.rounds);
    Print(skip, samples);
    Judge("all skipped", skip, samples, 1.50);
    if (options_.quick)
        MeasureListMemory(small);
    RemoveTree(small);

    const std::string large = MakeSource("large", {0, 0, 20});
    const Scenario big{"large: 20 files of 50 MiB, fresh target", large, 20, TargetState::Fresh,
                       {kFerrix, kCp, kCpA, kRsync}};
    samples = RunScenario(big, options_.rounds);
    Print(big, samples);
    Judge("large, fresh", big, samples, 1.05);
    RemoveTree(large);

    const std::string mixed = MakeSource("mixed", {10000, 100, 10});
    const Scenario replace{"mixed: 10,000 small and 10 x 50 MiB, replacing every file (target made by cp -r)",
                           mixed, 10010, TargetState::Replace, {kFerrix, kCp, kCpA, kRsync}};
    samples = RunScenario(replace, options_.rounds);
    Print(replace, samples);
    Judge("mixed, replacing", replace, samples, 1.00);
    RemoveTree(mixed);

    RunScaleSeries();
    RunDiskFlush();
    CountCalls();
    PrintGoals();
}

// The final flush where it costs something: Ferrix and cp -r (then sync) copying
// 5,000 small files to a disk-backed file system.
void Benchmark::RunDiskFlush()
{
    if (disk_.empty())
        return;
    const std::string source = MakeSource("disk-5000", {5000, 50, 0}, disk_);
    const Scenario scenario{"flush on disk (" + disk_ + "): 5,000 small files, fresh target", source, 5000,
                            TargetState::Fresh, {kFerrix, kCp}};
    const auto samples = RunScenario(scenario, std::min(3, options_.rounds));
    Print(scenario, samples);
}

// Makes a new work folder below `dir`. Returns its path, or "" with a message.
std::string MakeWorkFolder(const std::string& dir)
{
    std::string pattern = dir + "/ferrix-bench-XXXXXX";
    if (mkdtemp(pattern.data()))
        return pattern;
    std::fprintf(stderr, "ferrix_bench: cannot create a folder in %s: %s\n", dir.c_str(), std::strerror(errno));
    return {};
}

// Whether `dir` is on a file system held in memory (tmpfs, ramfs).
bool InMemory(const std::string& dir)
{
    struct statfs fs;
    return statfs(dir.c_str(), &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

// The first line of /proc/loadavg, or "?".
std::string LoadAverage()
{
    char load[64] = "?\n";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, file))
            std::strcpy(load, "?\n");
        std::fclose(file);
    }
    return load;
}

void PrintHeader(const Options& options)
{
    std::printf("Ferrix copy run benchmark: %ld CPUs, load average %s", sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverage().c_str());
    std::printf("work folder in %s (%s); %d rounds per scenario after a warm-up\n", options.dir.c_str(),
                InMemory(options.dir) ? "in memory" : "on disk", options.rounds);
    std::printf("times in seconds; a ratio is the median of the ratios within each round\n");
}

// Runs the benchmark in new work folders, removed afterwards.
int RunBenchmark(const Options& options)
{
    PrintHeader(options);
    const std::string work = MakeWorkFolder(options.dir);
    const bool diskToo = InMemory(options.dir) && !options.diskDir.empty() && !InMemory(options.diskDir);
    const std::string disk = diskToo ? MakeWorkFolder(options.diskDir) : std::string();
    if (work.empty() || (diskToo && disk.empty()))
        return 1;
    Benchmark benchmark(options);
    int status = 0;
    try {
        benchmark.Setup(work, disk);
        benchmark.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ferrix_bench: %s\n", error.what());
        status = 1;
    }
    RemoveTree(work);
    if (!disk.empty())
        RemoveTree(disk);
    return status;
}

}  // namespace

}  // namespace ferrix::bench

namespace {

// Keeps Qt's notes about the offscreen platform out of the table.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: ferrix_bench [--quick] [--rounds N] [--dir FOLDER]\n"
                 "  --quick       3 rounds, no 200,000-file case\n"
                 "  --rounds N    timed rounds per scenario after the warm-up (default 5)\n"
                 "  --dir FOLDER  where the work folder is made (default /dev/shm when it is in memory)\n"
                 "  --disk-dir FOLDER  where the flush is measured on disk when FOLDER is in memory\n"
                 "                (default $TMPDIR or /tmp)\n"
                 "       ferrix_bench --copy-once SOURCE TARGET FILES [skip]   one copy run (for strace, perf, callgrind)\n"
                 "       ferrix_bench --make-tree FILES FOLDERS LARGE FOLDER   the benchmark's tree of that shape\n");
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the table as it grows, also into a file
    qInstallMessageHandler(QuietQt);
    ferrix::TApplication application({"Ferrix", "bench", "", ""});
    const std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 4 || (args.size() == 5 && args[4] == "skip")) && args[0] == "--copy-once") {
        const std::size_t files = std::stoul(args[3]);
        const bool skip = args.size() == 5;
        const auto run =
            ferrix::bench::RunFerrix(args[1], args[2], skip, ferrix::ExtractFileDir(args[2]), skip ? 0 : files, files);
        std::fprintf(stderr, "click to log window %.3f s, of which flush %.3f s, peak memory %.1f MiB\n", run.seconds,
                     run.flushSeconds, run.peakMiB);
        return 0;
    }
    if (args.size() == 5 && args[0] == "--make-tree") {
        ferrix::bench::MakeDir(args[4]);
        ferrix::bench::MakeTree(args[4], {std::stoul(args[1]), std::stoul(args[2]), std::stoul(args[3])},
                                ferrix::bench::kSeed);
        return 0;
    }
    ferrix::bench::Options options;
    options.diskDir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    // In memory by default: deleting many files is slow on some disks, and the copies
    // are compared at the speed of the page cache; the flush gets its own scenario on disk.
    options.dir = ferrix::bench::InMemory("/dev/shm") ? "/dev/shm" : options.diskDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--quick") {
            options.quick = true;
            options.rounds = 3;
        } else if (args[i] == "--rounds" && i + 1 < args.size()) {
            options.rounds = std::max(1, std::atoi(args[++i].c_str()));
        } else if (args[i] == "--dir" && i + 1 < args.size()) {
            options.dir = args[++i];
        } else if (args[i] == "--disk-dir" && i + 1 < args.size()) {
            options.diskDir = args[++i];
        } else {
            Usage();
            return 2;
        }
    }
    return ferrix::bench::RunBenchmark(options);
}
