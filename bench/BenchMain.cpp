// The copy run's benchmark: Ferrix's real copy run, offscreen and under an X server
// of its own, against cp and rsync on the same generated trees, in memory and on
// disk, alternating in one run. See the README for the command.
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

#include "bench/Runs.h"
#include "bench/Stats.h"
#include "bench/Syscalls.h"
#include "bench/Trees.h"
#include "bench/VirtualDisplay.h"
#include "copy/FileList.h"
#include "copy/ListFiles.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "ui/Application.h"

namespace ferrix::bench {

namespace {

constexpr std::uint64_t kSeed = 20100203;
constexpr int kFirstDisplay = 130;  // the X displays the benchmark may take
constexpr int kLastDisplay = 139;

struct Options {
    bool quick = false;
    int rounds = 5;
    std::string dir;      // where the work folder in memory is made
    std::string diskDir;  // where the work folder on disk is made
};

// How the target looks before each timed run.
enum class TargetState {
    Fresh,    // an empty folder
    Replace,  // a full copy made by cp -r just before (so its times differ from the source's)
    Full,     // a full copy made once before the scenario, left unchanged by the runs
};

enum class Screen { Offscreen, X11 };

// A tool: Ferrix (no command) on a screen, or a command line.
struct Tool {
    std::string name;
    std::vector<std::string> command;  // cp ... or rsync ..., without the two folders
    Screen screen = Screen::Offscreen;
    bool logFile = true;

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
    std::string key;    // names its goals
    std::string title;
    std::string source;
    std::size_t files = 0;
    TargetState state = TargetState::Fresh;
    bool onDisk = false;
    std::vector<Tool> tools;  // Ferrix first; the first command is what the others are measured against
};

struct Sample {
    double seconds = 0;  // Ferrix: from the click to the log window, its flush included; a command: its run,
                         // and on disk the sync -f after it
    double whole = 0;    // the whole process (Ferrix: start to exit; a command: as `seconds`)
    double startup = 0;  // Ferrix: from the process start to its main window shown
    double flush = 0;    // Ferrix: its final flush; a command on disk: the sync -f after it
    double peakMiB = 0;  // Ferrix: peak memory of the run
    double user = 0;     // CPU seconds of the process
    double system = 0;
};

struct Goal {
    std::string text;
    std::string figure;
    bool met = false;
};

const Tool kFerrixOff{"Ferrix offscreen", {}, Screen::Offscreen, true};
const Tool kFerrixX11{"Ferrix X11", {}, Screen::X11, true};
const Tool kFerrixOffNoLog{"Ferrix offscreen, log file off", {}, Screen::Offscreen, false};
const Tool kFerrixX11NoLog{"Ferrix X11, log file off", {}, Screen::X11, false};
const Tool kCp{"cp -r", {"cp", "-r"}};
const Tool kCpA{"cp -a", {"cp", "-a"}};
const Tool kRsync{"rsync -a", {"rsync", "-a"}};
const Tool kCpN{"cp -r -n", {"cp", "-r", "-n"}};
const Tool kRsyncIgnore{"rsync -a --ignore-existing", {"rsync", "-a", "--ignore-existing"}};

// Where a scenario's copies go: beside its source.
std::string TargetFor(const std::string& source)
{
    return ExtractFileDir(source) + "/target-" + source.substr(source.rfind('/') + 1);
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::vector<double> Field(const std::vector<Sample>& samples, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(s.*field);
    return values;
}

// The first line of /proc/loadavg, without its line end.
std::string LoadAverage()
{
    char load[64] = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, file))
            std::strcpy(load, "?");
        std::fclose(file);
    }
    std::string text = load;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class Benchmark {
public:
    Benchmark(const Options& options, const std::string& memory, const std::string& disk, const std::string& display)
        : options_(options), memory_(memory), disk_(disk), display_(display)
    {
    }
    void Run();

private:
    std::string MakeSource(const std::string& base, const std::string& name, const TreeShape& shape);
    std::string ProgramDir(bool onDisk) const { return (onDisk ? disk_ : memory_) + "/program"; }
    std::vector<Tool> Ferrix(const std::vector<Tool>& tools) const;
    Sample RunFerrixChild(const Scenario& scenario, const Tool& tool);
    Sample RunOnce(const Scenario& scenario, const Tool& tool);
    std::vector<std::vector<Sample>> RunScenario(const Scenario& scenario, int rounds);
    void Print(const Scenario& scenario, const std::vector<std::vector<Sample>>& samples);
    double Ratio(const Scenario& scenario, const std::vector<std::vector<Sample>>& samples, const std::string& tool,
                 bool withStartup = false) const;
    void Judge(const std::string& text, double ratio, double goal);
    void JudgeRsync(const std::string& key, const Scenario& scenario, const std::vector<std::vector<Sample>>& samples);
    void RunCopyScenarios(bool onDisk);
    void RunScaleSeries();
    void RunMillion();
    void MeasureListMemory(const std::string& source, std::size_t files);
    void MeasureLogWindows();
    void CountCalls();
    void PrintStartup();
    void PrintGoals() const;

    Options options_;
    std::string memory_;   // the work folder in memory
    std::string disk_;     // the work folder on disk; empty when there is none
    std::string display_;  // the X display of the X11 runs; empty when there is none
    std::vector<Goal> goals_;
    std::map<std::size_t, std::pair<double, double>> perFile_;  // files -> µs per file (Ferrix, cp -r)
    std::map<Screen, std::vector<double>> startups_;
};

// Generates the tree `shape` in a new folder `name` of `base`. Returns its path.
std::string Benchmark::MakeSource(const std::string& base, const std::string& name, const TreeShape& shape)
{
    const std::string path = base + "/" + name;
    MakeDir(path);
    std::fprintf(stderr, "generating %s ...\n", path.c_str());
    MakeTree(path, shape, kSeed);
    SyncFileSystem(path);
    return path;
}

// `tools` without the X11 ones when there is no X server.
std::vector<Tool> Benchmark::Ferrix(const std::vector<Tool>& tools) const
{
    std::vector<Tool> kept;
    for (const Tool& tool : tools)
        if (!tool.IsFerrix() || tool.screen == Screen::Offscreen || !display_.empty())
            kept.push_back(tool);
    return kept;
}

// One copy run of Ferrix in a process of its own, as a user starts it.
Sample Benchmark::RunFerrixChild(const Scenario& scenario, const Tool& tool)
{
    const bool skip = scenario.state == TargetState::Full;
    std::vector<std::string> argv = {ProgramFileName(), "--copy-once", scenario.source, TargetFor(scenario.source),
                                     std::to_string(scenario.files)};
    if (skip)
        argv.push_back("skip");
    argv.insert(argv.end(), {"--log-dir", ProgramDir(scenario.onDisk)});
    if (!tool.logFile)
        argv.push_back("--no-log-file");
    const std::vector<std::string> screen =
        tool.screen == Screen::X11 ? std::vector<std::string>{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_}
                                   : std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"};
    const ProcessRun process = RunProcess(argv, screen, true);
    const std::map<std::string, double> report = ParseReport(process.output);
    Sample sample;
    sample.seconds = report.at("seconds");
    sample.flush = report.at("flush");
    sample.peakMiB = report.at("peakMiB");
    sample.startup = report.at("readyAt") - process.started;
    sample.whole = process.seconds;
    sample.user = process.userSeconds;
    sample.system = process.systemSeconds;
    return sample;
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
    std::remove((ProgramDir(scenario.onDisk) + "/Ferrix-log.txt").c_str());
    SyncFileSystem(target);
    if (tool.IsFerrix())
        return RunFerrixChild(scenario, tool);
    const ProcessRun process = RunProcess(tool.Argv(scenario.source, target));
    Sample sample{process.seconds, process.seconds, 0, 0, 0, process.userSeconds, process.systemSeconds};
    if (scenario.onDisk) {
        sample.flush = RunCommand({"sync", "-f", target});
        sample.seconds += sample.flush;
        sample.whole = sample.seconds;
    }
    return sample;
}

// A warm-up run of every tool, then `rounds` rounds of one run each, the order
// turning by one tool each round. Returns the samples per tool.
std::vector<std::vector<Sample>> Benchmark::RunScenario(const Scenario& scenario, int rounds)
{
    std::fprintf(stderr, "%s: ", scenario.title.c_str());
    if (scenario.state == TargetState::Full) {
        const std::string target = TargetFor(scenario.source);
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
            if (scenario.tools[i].IsFerrix())
                startups_[scenario.tools[i].screen].push_back(samples[i].back().startup);
        }
        std::fprintf(stderr, "%d ", round + 1);
    }
    std::fprintf(stderr, "\n");
    return samples;
}

std::size_t IndexOf(const Scenario& scenario, const std::string& tool)
{
    for (std::size_t i = 0; i < scenario.tools.size(); ++i)
        if (scenario.tools[i].name == tool)
            return i;
    throw std::logic_error("no tool " + tool + " in " + scenario.title);
}

std::size_t BaselineOf(const Scenario& scenario)
{
    for (std::size_t i = 0; i < scenario.tools.size(); ++i)
        if (!scenario.tools[i].IsFerrix())
            return i;
    throw std::logic_error("no command in " + scenario.title);
}

std::string BaselineName(const Scenario& scenario)
{
    return scenario.tools[BaselineOf(scenario)].name + (scenario.onDisk ? "; sync -f" : "");
}

// The median of the paired ratios of `tool` to the scenario's baseline: both
// without Ferrix's start-up, or both as whole processes.
double Benchmark::Ratio(const Scenario& scenario, const std::vector<std::vector<Sample>>& samples,
                        const std::string& tool, bool withStartup) const
{
    const std::vector<Sample>& base = samples[BaselineOf(scenario)];
    const std::vector<Sample>& own = samples[IndexOf(scenario, tool)];
    return PairedRatio(Field(own, withStartup ? &Sample::whole : &Sample::seconds),
                       Field(base, withStartup ? &Sample::whole : &Sample::seconds));
}

void PrintRow(const std::string& name, const std::vector<double>& values, const std::string& ratio,
              const std::string& withStartup, const std::string& note)
{
    std::printf("  %-34s %7.3f  %6.3f - %-6.3f  %-7s %-8s %s\n", name.c_str(), Median(values), Min(values), Max(values),
                ratio.c_str(), withStartup.c_str(), note.c_str());
}

void Benchmark::Print(const Scenario& scenario, const std::vector<std::vector<Sample>>& samples)
{
    std::printf("\n== %s (%zu rounds after a warm-up)\n", scenario.title.c_str(), samples[0].size());
    std::printf("  %-34s %7s  %-15s  %-16s %s\n", "", "median s", "min - max s", ("x " + BaselineName(scenario)).c_str(),
                "CPU user + system s, notes");
    std::printf("  %-34s %7s  %-15s  %-7s %-8s\n", "", "", "", "", "with start-up");
    const std::size_t base = BaselineOf(scenario);
    for (std::size_t i = 0; i < scenario.tools.size(); ++i) {
        const Tool& tool = scenario.tools[i];
        const std::vector<Sample>& own = samples[i];
        std::string note = Format("%.3f", Median(Field(own, &Sample::user))) + " + " +
                           Format("%.3f", Median(Field(own, &Sample::system)));
        const std::string name = tool.IsFerrix() || !scenario.onDisk ? tool.name : tool.name + "; sync -f";
        if (tool.IsFerrix()) {
            note += "; flush " + Format("%.3f s", Median(Field(own, &Sample::flush))) + ", peak memory " +
                    Format("%.1f MiB", Median(Field(own, &Sample::peakMiB)));
            PrintRow(name, Field(own, &Sample::seconds), Format("%.2f", Ratio(scenario, samples, tool.name)),
                     Format("%.2f", Ratio(scenario, samples, tool.name, true)), note);
            continue;
        }
        if (scenario.onDisk)
            note += "; of which sync -f " + Format("%.3f s", Median(Field(own, &Sample::flush)));
        if (tool.name.starts_with("rsync"))
            note += "; " + Format("%.2f", PairedRatio(Field(own, &Sample::seconds), Field(samples[0], &Sample::seconds))) +
                    " x " + scenario.tools[0].name;
        const double ratio = PairedRatio(Field(own, &Sample::seconds), Field(samples[base], &Sample::seconds));
        PrintRow(name, Field(own, &Sample::seconds), Format("%.2f", ratio), "", note);
    }
}

void Benchmark::Judge(const std::string& text, double ratio, double goal)
{
    goals_.push_back({text + " <= " + Format("%.2f", goal), Format("%.2f", ratio), ratio <= goal});
}

// The goal of an earlier round of work: rsync at least 2.5 times Ferrix offscreen.
void Benchmark::JudgeRsync(const std::string& key, const Scenario& scenario,
                           const std::vector<std::vector<Sample>>& samples)
{
    for (std::size_t i = 0; i < scenario.tools.size(); ++i) {
        if (!scenario.tools[i].name.starts_with("rsync"))
            continue;
        const double ratio = PairedRatio(Field(samples[i], &Sample::seconds),
                                         Field(samples[IndexOf(scenario, kFerrixOff.name)], &Sample::seconds));
        goals_.push_back({key + ", in memory: " + scenario.tools[i].name + " x Ferrix offscreen >= 2.50",
                          Format("%.2f", ratio), ratio >= 2.5});
    }
}

// Small, skipped, large and mixed, in memory or on disk.
void Benchmark::RunCopyScenarios(bool onDisk)
{
    const std::string base = onDisk ? disk_ : memory_;
    const std::string where = onDisk ? "on disk" : "in memory";
    const int rounds = options_.rounds;  // as many on disk, where the noise is greater
    const auto tools = [&](std::vector<Tool> all, std::vector<Tool> diskOnly) {
        return Ferrix(onDisk ? diskOnly : all);
    };

    const std::string small = MakeSource(base, "small", {20000, 200, 0});
    const Scenario fresh{"small", "small, " + where + ": 20,000 files of 1-8 KiB in 200 folders, fresh target", small,
                         20000, TargetState::Fresh, onDisk,
                         tools({kFerrixX11, kFerrixOff, kCp, kCpA, kRsync}, {kFerrixX11, kFerrixOff, kCp})};
    auto samples = RunScenario(fresh, rounds);
    Print(fresh, samples);
    if (!display_.empty())
        Judge("small, fresh, " + where + ": Ferrix X11 x " + BaselineName(fresh), Ratio(fresh, samples, kFerrixX11.name),
              1.00);
    Judge("small, fresh, " + where + ": Ferrix offscreen x " + BaselineName(fresh),
          Ratio(fresh, samples, kFerrixOff.name), 0.97);
    if (!onDisk) {
        perFile_[20000] = {Median(Field(samples[IndexOf(fresh, kFerrixOff.name)], &Sample::seconds)) / 20000 * 1e6,
                           Median(Field(samples[BaselineOf(fresh)], &Sample::seconds)) / 20000 * 1e6};
        JudgeRsync("small, fresh", fresh, samples);
    }

    const Scenario skip{"skip", "skip, " + where + ": the same 20,000 files, all present, \"Skip existing files\"",
                        small, 20000, TargetState::Full, onDisk,
                        tools({kFerrixX11, kFerrixX11NoLog, kFerrixOff, kFerrixOffNoLog, kCpN, kRsyncIgnore},
                              {kFerrixX11, kFerrixOff, kFerrixOffNoLog, kCpN})};
    samples = RunScenario(skip, rounds);
    Print(skip, samples);
    const std::string onScreen = display_.empty() ? kFerrixOff.name : kFerrixX11.name;
    Judge("all skipped, " + where + ", log file on: " + onScreen + " x " + BaselineName(skip),
          Ratio(skip, samples, onScreen), 2.50);
    Judge("all skipped, " + where + ", log file off: Ferrix offscreen x " + BaselineName(skip),
          Ratio(skip, samples, kFerrixOffNoLog.name), 1.50);
    if (!onDisk)
        JudgeRsync("all skipped", skip, samples);
    if (options_.quick && !onDisk)
        MeasureListMemory(small, 20000);
    RemoveTree(small);
    RemoveTree(TargetFor(small));

    const std::string large = MakeSource(base, "large", {0, 0, 20});
    const Scenario big{"large", "large, " + where + ": 20 files of 50 MiB, fresh target", large, 20,
                       TargetState::Fresh, onDisk,
                       tools({kFerrixX11, kFerrixOff, kCp, kCpA, kRsync}, {kFerrixX11, kFerrixOff, kCp})};
    samples = RunScenario(big, rounds);
    Print(big, samples);
    Judge("large, fresh, " + where + ": " + onScreen + " x " + BaselineName(big), Ratio(big, samples, onScreen), 1.05);
    if (!onDisk)
        JudgeRsync("large, fresh", big, samples);
    RemoveTree(large);
    RemoveTree(TargetFor(large));

    const std::string mixed = MakeSource(base, "mixed", {10000, 100, 10});
    const Scenario replace{"mixed", "mixed, " + where + ": 10,000 small and 10 x 50 MiB, replacing every file (target "
                                    "made by cp -r)",
                           mixed, 10010, TargetState::Replace, onDisk,
                           tools({kFerrixX11, kFerrixOff, kCp, kCpA, kRsync}, {kFerrixX11, kFerrixOff, kCp})};
    samples = RunScenario(replace, rounds);
    Print(replace, samples);
    Judge("mixed, replacing, " + where + ": " + onScreen + " x " + BaselineName(replace),
          Ratio(replace, samples, onScreen), onDisk ? 1.00 : 1.30);
    if (!onDisk)
        JudgeRsync("mixed, replacing", replace, samples);
    RemoveTree(mixed);
    RemoveTree(TargetFor(mixed));
}

// Ferrix and cp -r on fresh targets at 2,000 and 200,000 small files (20,000 comes
// from the small scenario), and how the time per file grows.
void Benchmark::RunScaleSeries()
{
    std::vector<std::size_t> sizes{2000};
    if (!options_.quick)
        sizes.push_back(200000);
    for (const std::size_t files : sizes) {
        const std::string source = MakeSource(memory_, "scale-" + std::to_string(files), {files, files / 100, 0});
        const Scenario scenario{"scale", "scale, in memory: " + std::to_string(files) + " small files, fresh target",
                                source, files, TargetState::Fresh, false, {kFerrixOff, kCp}};
        const int rounds = files > 20000 ? std::max(2, options_.rounds - 2) : options_.rounds;
        const auto samples = RunScenario(scenario, rounds);
        Print(scenario, samples);
        perFile_[files] = {Median(Field(samples[0], &Sample::seconds)) / static_cast<double>(files) * 1e6,
                           Median(Field(samples[1], &Sample::seconds)) / static_cast<double>(files) * 1e6};
        if (files > 20000)
            MeasureListMemory(source, files);
        RemoveTree(source);
        RemoveTree(TargetFor(source));
    }
    std::printf("\n== time per file (median, fresh target, in memory, Ferrix offscreen from the click)\n");
    for (const auto& [files, us] : perFile_)
        std::printf("  %7zu files: Ferrix %6.1f us, cp -r %6.1f us\n", files, us.first, us.second);
    if (perFile_.size() >= 2) {
        const double growth = perFile_.rbegin()->second.first / perFile_.begin()->second.first;
        std::printf("  growth %zu -> %zu files: Ferrix %.2f x, cp -r %.2f x\n", perFile_.begin()->first,
                    perFile_.rbegin()->first, growth,
                    perFile_.rbegin()->second.second / perFile_.begin()->second.second);
        Judge("scale: Ferrix's time per file, " + std::to_string(perFile_.rbegin()->first) + " / " +
                  std::to_string(perFile_.begin()->first) + " files",
              growth, 1.3);
    }
}

// Lists `source` as the copy run does and reports what the file list takes per file.
void Benchmark::MeasureListMemory(const std::string& source, std::size_t files)
{
    FileList list;
    ListFiles(list, source, "*.*", true);
    list.Compact();
    if (list.Count() != files)
        throw std::runtime_error("the listing of " + source + " found " + std::to_string(list.Count()) + " files");
    std::size_t pathBytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i)
        pathBytes += list[i].size();
    const double count = static_cast<double>(list.Count());
    const double overhead = (static_cast<double>(list.MemoryUsed()) - static_cast<double>(pathBytes)) / count;
    std::printf("\n== file list memory at %zu files: %.1f bytes per file = %.1f path bytes + %.1f\n", list.Count(),
                static_cast<double>(list.MemoryUsed()) / count, static_cast<double>(pathBytes) / count, overhead);
    goals_.push_back({"file list at " + std::to_string(list.Count()) + " files: bytes per file beyond the path <= 32",
                      Format("%.1f", overhead), overhead <= 32});
}

// A run that skips a million files: its time against cp -r -n, its peak memory, the
// file list's and the log window's memory per file, and how the full log window shows.
void Benchmark::RunMillion()
{
    constexpr std::size_t kFiles = 1'000'000;
    const std::string source = MakeSource(memory_, "million", {0, 10000, 0, kFiles});
    MeasureListMemory(source, kFiles);
    const std::string target = TargetFor(source);
    RemoveTree(target);
    MakeDir(target);
    RunCommand(kCp.Argv(source, target));
    std::fprintf(stderr, "a million files, all present: ");
    std::vector<std::string> argv = {ProgramFileName(), "--copy-once", source,       target,
                                     std::to_string(kFiles), "skip", "--log-dir", ProgramDir(false),
                                     "--measure-log-window"};
    std::vector<double> ferrix, cp;
    std::map<std::string, double> report;
    ProcessRun process;
    for (int round = 0; round < 2; ++round) {  // the first a warm-up
        std::remove((ProgramDir(false) + "/Ferrix-log.txt").c_str());
        process = RunProcess(argv, {"QT_QPA_PLATFORM=offscreen"}, true);
        report = ParseReport(process.output);
        const double cpSeconds = RunCommand(kCpN.Argv(source, target));
        std::fprintf(stderr, "%d ", round + 1);
        if (round > 0) {
            ferrix.push_back(report.at("seconds"));
            cp.push_back(cpSeconds);
        }
    }
    std::fprintf(stderr, "\n");
    const double lines = report.at("lines");
    std::printf("\n== a million files, in memory: 1,000,000 empty files in 10,000 folders, all present, \"Skip existing "
                "files\" (1 round after a warm-up)\n");
    std::printf("  Ferrix offscreen %.3f s from the click (whole process %.3f s), cp -r -n %.3f s: %.2f x; peak memory "
                "of the run %.1f MiB\n",
                ferrix[0], process.seconds, cp[0], ferrix[0] / cp[0], report.at("peakMiB"));
    std::printf("  log window: %.0f lines of %.1f bytes, held in %.1f bytes per line (%.1f beyond the line's own); "
                "shown in %.3f s, its scroll bar dragged to the middle, the top and the end in at most %.3f s\n",
                lines, report.at("textBytes") / lines, report.at("storeBytes") / lines,
                (report.at("storeBytes") - report.at("textBytes")) / lines, report.at("showSeconds"),
                report.at("scrollSeconds"));
    goals_.push_back({"a million skipped files: the log window's bytes per line beyond the line's own <= 16",
                      Format("%.1f", (report.at("storeBytes") - report.at("textBytes")) / lines),
                      report.at("storeBytes") - report.at("textBytes") <= 16 * lines});
    Judge("a million skipped files: seconds until the full log window is shown", report.at("showSeconds"), 0.30);
    RemoveTree(source);
    RemoveTree(target);
}

// A million lines added to a hidden log window, then the window shown and scrolled,
// offscreen and under X, each in a process of its own.
void Benchmark::MeasureLogWindows()
{
    const std::size_t lines = options_.quick ? 200'000 : 1'000'000;
    std::printf("\n== log window: %zu lines of a skip run's kind added while hidden, then shown\n", lines);
    for (const Screen screen : {Screen::X11, Screen::Offscreen}) {
        if (screen == Screen::X11 && display_.empty())
            continue;
        const std::vector<std::string> env =
            screen == Screen::X11 ? std::vector<std::string>{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_}
                                  : std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"};
        const auto report =
            ParseReport(RunProcess({ProgramFileName(), "--log-window", std::to_string(lines)}, env, true).output);
        const double count = report.at("lines");
        const double beyond = (report.at("storeBytes") - report.at("textBytes")) / count;
        const char* name = screen == Screen::X11 ? "X11" : "offscreen";
        std::printf("  %-9s %.3f us per line added; %.1f bytes per line of text, %.1f more in the store, resident "
                    "growth %.1f bytes per line; shown in %.3f s (an empty log window: %.3f s); scroll bar dragged in "
                    "at most %.3f s\n",
                    name, report.at("appendMicros"), report.at("textBytes") / count, beyond,
                    report.at("rssBytes") / count, report.at("showSeconds"), report.at("emptyShowSeconds"),
                    report.at("scrollSeconds"));
        const std::string where = std::string(name) + ", " + std::to_string(lines) + " lines";
        Judge("log window, " + where + ": microseconds per line added while hidden", report.at("appendMicros"), 1.00);
        goals_.push_back({"log window, " + where + ": bytes per line beyond the line's own <= 16",
                          Format("%.1f", beyond), beyond <= 16});
        Judge("log window, " + where + ": seconds until shown", report.at("showSeconds"), 0.30);
    }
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

// Prints the calls per file of `name` between runs on `fewer` and `more` files, and
// those of each system call that makes a difference.
double PrintCalls(const std::string& name, const std::map<std::string, long>& fewer,
                  const std::map<std::string, long>& more, double files, bool detail)
{
    const double perFile = CallsBetween(more, fewer, "") / files;
    std::printf("  %-34s %6.2f per file\n", name.c_str(), perFile);
    if (!detail)
        return perFile;
    std::map<std::string, long> names(fewer);
    names.insert(more.begin(), more.end());
    for (const auto& [call, count] : names)
        if (std::abs(CallsBetween(more, fewer, call)) / files >= 0.005)
            std::printf("      %-18s %6.3f\n", call.c_str(), CallsBetween(more, fewer, call) / files);
    return perFile;
}

// System calls per copied and per skipped small file: the difference between runs
// on 5,000 and 1,000 files (50 and 10 folders), so that start-up and the summary
// line cancel out.
void Benchmark::CountCalls()
{
    try {
        RunCommand({"strace", "-V"});
    } catch (const std::exception&) {
        std::printf("\n== system calls: strace is not installed (scripts/install-deps strace)\n");
        return;
    }
    const std::string fewer = MakeSource(memory_, "calls-1000", {1000, 10, 0});
    const std::string more = MakeSource(memory_, "calls-5000", {5000, 50, 0});
    constexpr double kFiles = 4000;
    const auto count = [&](const Tool& tool, const std::string& source, std::size_t files, bool skip,
                           const std::string& user) {
        const std::string target = TargetFor(source);
        if (!skip) {
            RemoveTree(target);
            MakeDir(target);
        }
        std::vector<std::string> argv = tool.IsFerrix()
                                            ? std::vector<std::string>{ProgramFileName(), "--copy-once", source, target,
                                                                       std::to_string(files)}
                                            : tool.Argv(source, target);
        if (tool.IsFerrix() && skip) {
            argv.insert(argv.end(), {"skip", "--log-dir", memory_ + "/shared-log"});
            std::remove((memory_ + "/shared-log/Ferrix-log.txt").c_str());  // made anew by whoever runs
        }
        return CountSystemCalls(argv, memory_ + "/strace.txt", user);
    };
    std::printf("\n== system calls per copied small file (strace -f -c; fresh target; 5,000 minus 1,000 files)\n");
    for (const Tool& tool : {kFerrixOff, kCp, kCpA, kRsync}) {
        const double perFile =
            PrintCalls(tool.IsFerrix() ? "Ferrix" : tool.name, count(tool, fewer, 1000, false, {}),
                       count(tool, more, 5000, false, {}), kFiles, tool.IsFerrix());
        if (tool.IsFerrix())
            goals_.push_back({"system calls per copied small file <= 9", Format("%.2f", perFile), perFile <= 9});
    }
    std::printf("\n== system calls per skipped small file (strace -f -c; every file present, a log line each, log file "
                "on; 5,000 minus 1,000 files)\n");
    for (const std::string& source : {fewer, more}) {
        RemoveTree(TargetFor(source));
        MakeDir(TargetFor(source));
        RunCommand(kCp.Argv(source, TargetFor(source)));
    }
    MakeDir(memory_ + "/shared-log");
    chmod((memory_ + "/shared-log").c_str(), 01777);
    chmod(memory_.c_str(), 0755);  // an ordinary user reaches the trees and the log folder
    const bool root = geteuid() == 0;
    for (const std::string& user : root ? std::vector<std::string>{"", "nobody"} : std::vector<std::string>{""}) {
        const std::string who = user.empty() ? (root ? "Ferrix as root" : "Ferrix") : "Ferrix as " + user;
        const double perFile = PrintCalls(who, count(kFerrixOff, fewer, 1000, true, user),
                                          count(kFerrixOff, more, 5000, true, user), kFiles, true);
        goals_.push_back({"system calls per skipped small file, " + who + " <= 5", Format("%.2f", perFile), perFile <= 5});
    }
    PrintCalls("cp -r -n", count(kCpN, fewer, 1000, true, {}), count(kCpN, more, 5000, true, {}), kFiles, false);
    for (const std::string& source : {fewer, more}) {
        RemoveTree(source);
        RemoveTree(TargetFor(source));
    }
}

// Ferrix's start-up, from the process start to its main window shown, beside the
// whole of a cp that copies an empty folder.
void Benchmark::PrintStartup()
{
    const std::string empty = memory_ + "/empty";
    MakeDir(empty);
    std::vector<double> cp;
    for (int i = 0; i < 5; ++i) {
        RemoveTree(TargetFor(empty));
        MakeDir(TargetFor(empty));
        cp.push_back(RunCommand(kCp.Argv(empty, TargetFor(empty))));
    }
    std::printf("\n== start-up: from the process start to the main window shown, median of the timed Ferrix runs "
                "above; it is not part of a ratio \"x\" above, and is part of one \"with start-up\"\n");
    for (const auto& [screen, values] : startups_)
        if (!values.empty())
            std::printf("  Ferrix %-9s %.3f s (%.3f - %.3f, %zu runs)\n", screen == Screen::X11 ? "X11" : "offscreen",
                        Median(values), Min(values), Max(values), values.size());
    std::printf("  cp -r of an empty folder, the whole process: %.3f s\n", Median(cp));
    std::vector<double> beeps;
    for (int i = 0; i < 3; ++i)
        beeps.push_back(ParseReport(RunProcess({ProgramFileName(), "--beep-once"}, {}, true).output).at("seconds"));
    std::printf("  \"Beep when ready\" (off in every run above, for cp does not beep): the first beep of a process "
                "takes %.3f s here\n",
                Median(beeps));
}

void Benchmark::PrintGoals() const
{
    std::printf("\n== goals (medians of paired ratios from this run; Ferrix from the click, without its start-up)\n");
    for (const Goal& goal : goals_)
        std::printf("  %-4s %-96s %s\n", goal.met ? "met" : "MISS", goal.text.c_str(), goal.figure.c_str());
}

void Benchmark::Run()
{
    MakeDir(ProgramDir(false));
    RunCopyScenarios(false);
    RunScaleSeries();
    if (!disk_.empty()) {
        MakeDir(ProgramDir(true));
        RunCopyScenarios(true);
    }
    if (!options_.quick)
        RunMillion();
    MeasureLogWindows();
    CountCalls();
    PrintStartup();
    PrintGoals();
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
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

void PrintHeader(const Options& options, const std::string& disk, const std::string& display)
{
    std::printf("Ferrix copy run benchmark: %ld CPUs, load average %s at the start\n", sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverage().c_str());
    std::printf("in memory: %s (%s); on disk: %s; %d rounds per scenario, each after a warm-up\n",
                options.dir.c_str(), InMemory(options.dir) ? "in memory" : "NOT in memory",
                disk.empty() ? "none (no disk folder given)" : options.diskDir.c_str(), options.rounds);
    std::printf("X11: %s\n", display.empty() ? "none (Xvfb is not installed or would not start)"
                                             : ("Xvfb on " + display + ", started and stopped by the benchmark").c_str());
    std::printf("every Ferrix run is a process of its own: the real main window, \"Copy source to target\" clicked, "
                "timed from the click to the log window (its final flush included); \"Beep when ready\" off\n");
    std::printf("times in seconds; a ratio is the median of the ratios within each round; on disk each command is "
                "followed by sync -f, as Ferrix ends with its flush\n");
}

// Runs the benchmark in new work folders, removed afterwards.
int RunBenchmark(const Options& options)
{
    const std::string memory = MakeWorkFolder(options.dir);
    const bool diskToo = !options.diskDir.empty() && !InMemory(options.diskDir);
    const std::string disk = diskToo ? MakeWorkFolder(options.diskDir) : std::string();
    if (memory.empty() || (diskToo && disk.empty()))
        return 1;
    std::unique_ptr<VirtualDisplay> display;
    try {
        display = std::make_unique<VirtualDisplay>(kFirstDisplay, kLastDisplay);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ferrix_bench: no X11 runs: %s\n", error.what());
    }
    PrintHeader(options, disk, display ? display->Name() : std::string());
    int status = 0;
    try {
        Benchmark benchmark(options, memory, disk, display ? display->Name() : std::string());
        benchmark.Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ferrix_bench: %s\n", error.what());
        status = 1;
    }
    display.reset();
    RemoveTree(memory);
    if (!disk.empty())
        RemoveTree(disk);
    return status;
}

// Keeps Qt's notes about the offscreen platform out of the table.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void Usage()
{
    std::fprintf(
        stderr,
        "usage: ferrix_bench [--quick] [--rounds N] [--dir FOLDER] [--disk-dir FOLDER]\n"
        "  --quick       3 rounds; no 200,000-file or million-file case, a log window of 200,000 lines\n"
        "  --rounds N    timed rounds per scenario after the warm-up (default 5)\n"
        "  --dir FOLDER  where the work folder in memory is made (default /dev/shm)\n"
        "  --disk-dir FOLDER  where the work folder on disk is made (default $TMPDIR or /tmp; \"\" for none)\n"
        "       ferrix_bench --copy-once SOURCE TARGET FILES [skip] [--log-dir DIR] [--no-log-file] [--beep]\n"
        "                    [--measure-log-window]       one copy run (for strace, perf, callgrind)\n"
        "       ferrix_bench --beep-once                       the beep of \"Beep when ready\", timed\n"
        "       ferrix_bench --log-window LINES                one hidden log window filled, shown and scrolled\n"
        "       ferrix_bench --make-tree FILES FOLDERS LARGE FOLDER [EMPTY]   the benchmark's tree of that shape\n");
}

// One copy run in this process, as the benchmark's child: its figures on standard
// output, a summary on standard error.
int CopyOnce(const std::vector<std::string>& args)
{
    if (args.size() < 4)
        return 2;
    FerrixOptions options;
    std::string programDir = ExtractFileDir(args[2]);
    for (std::size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "skip")
            options.skipExisting = true;
        else if (args[i] == "--no-log-file")
            options.logFile = false;
        else if (args[i] == "--measure-log-window")
            options.measureLogWindow = true;
        else if (args[i] == "--beep")
            options.beep = true;
        else if (args[i] == "--log-dir" && i + 1 < args.size())
            programDir = args[++i];
        else
            return 2;
    }
    const std::size_t files = std::stoul(args[3]);
    const FerrixRun run = RunFerrix(args[1], args[2], options, programDir, options.skipExisting ? 0 : files, files);
    std::printf("%s", Report(run).c_str());
    if (isatty(STDOUT_FILENO))  // run by hand rather than by the benchmark
        std::printf("click to log window %.3f s, of which flush %.3f s, peak memory %.1f MiB\n", run.seconds,
                    run.flushSeconds, run.peakMiB);
    return 0;
}

}  // namespace

}  // namespace ferrix::bench

int main(int argc, char** argv)
{
    using namespace ferrix::bench;
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the table as it grows, also into a file
    qInstallMessageHandler(QuietQt);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "--copy-once") {
            ferrix::TApplication application({"Ferrix", "bench", "", ""});
            const int status = CopyOnce(args);
            if (status == 2)
                Usage();
            return status;
        }
        if (args.size() == 1 && args[0] == "--beep-once") {
            ferrix::TApplication application({"Ferrix", "bench", "", ""});
            MeasureBeep();
            return 0;
        }
        if (args.size() == 2 && args[0] == "--log-window") {
            ferrix::TApplication application({"Ferrix", "bench", "", ""});
            MeasureLogWindow(std::stoul(args[1]));
            return 0;
        }
        if ((args.size() == 5 || args.size() == 6) && args[0] == "--make-tree") {
            MakeDir(args[4]);
            MakeTree(args[4],
                     {std::stoul(args[1]), std::stoul(args[2]), std::stoul(args[3]),
                      args.size() == 6 ? std::stoul(args[5]) : 0},
                     kSeed);
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ferrix_bench: %s\n", error.what());
        return 1;
    }
    Options options;
    options.diskDir = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    options.dir = InMemory("/dev/shm") ? "/dev/shm" : options.diskDir;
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
    return RunBenchmark(options);
}
