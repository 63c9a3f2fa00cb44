// The copy run's benchmark: Ferrix's real copy run, offscreen and under an X server
// of its own, against cp and rsync on the same generated trees, in memory and on
// disk, alternating in one run. See the README for the command.
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <climits>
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
    std::string before;   // another build's ferrix_bench, timed beside this one; empty for none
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
    std::vector<std::string> environment;  // Ferrix: NAME=value added to its process's environment
    std::string program;                   // Ferrix: the ferrix_bench that runs it; empty for this one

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

using Samples = std::vector<std::vector<Sample>>;  // per tool, one per round

// One figure of a goal as printed, and whether it meets the goal.
struct Verdict {
    std::string figure = "-";
    bool met = false;
    bool measured = false;
};

struct Goal {
    std::string text;   // what is measured, and its limit
    Verdict fallback;   // the default path's figure; for a goal of neither path, its one figure
    Verdict ring;       // the figure of the path through the kernel's submission ring
    bool paths = true;  // false: a goal that does not depend on the copy's path
};

const std::string kRingOn = "FERRIX_IO_URING=1";  // the copy's batches through the kernel's submission ring
const std::string kBeforeName = "Ferrix offscreen, before";  // the build given by --before

// Ferrix on `screen`, with "Log errors to file" as `logFile`.
Tool Ferrix(const std::string& name, Screen screen, bool logFile, const std::vector<std::string>& environment = {})
{
    return {name, {}, screen, logFile, environment, {}};
}

// A command, named by its words.
Tool Command(const std::vector<std::string>& command)
{
    std::string line;
    for (const std::string& word : command)
        line += (line.empty() ? "" : " ") + word;
    return {line, command, Screen::Offscreen, true, {}, {}};
}

const Tool kFerrixOff = Ferrix("Ferrix offscreen", Screen::Offscreen, true);
const Tool kFerrixX11 = Ferrix("Ferrix X11", Screen::X11, true);
const Tool kFerrixOffRing = Ferrix("Ferrix offscreen, ring", Screen::Offscreen, true, {kRingOn});
const Tool kFerrixX11Ring = Ferrix("Ferrix X11, ring", Screen::X11, true, {kRingOn});
const Tool kFerrixOffNoLog = Ferrix("Ferrix offscreen, log file off", Screen::Offscreen, false);
const Tool kFerrixX11NoLog = Ferrix("Ferrix X11, log file off", Screen::X11, false);
const Tool kCp = Command({"cp", "-r"});
const Tool kCpA = Command({"cp", "-a"});
const Tool kRsync = Command({"rsync", "-a"});
const Tool kCpN = Command({"cp", "-r", "-n"});
const Tool kRsyncIgnore = Command({"rsync", "-a", "--ignore-existing"});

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
    std::vector<Tool> Tools(const std::vector<Tool>& tools) const;
    Sample RunFerrixChild(const Scenario& scenario, const Tool& tool);
    Sample RunOnce(const Scenario& scenario, const Tool& tool);
    Samples RunScenario(const Scenario& scenario, int rounds);
    void Print(const Scenario& scenario, const Samples& samples);
    void Judge(const std::string& text, double limit, std::optional<double> fallback, std::optional<double> ring);
    void JudgeEither(const std::string& text, double value, double limit, const char* format = "%.2f");
    void JudgeScenario(const std::string& what, const Scenario& scenario, const Samples& samples, double limit);
    void JudgeBefore(const std::string& what, const Scenario& scenario, const Samples& samples);
    void NotePerFile(const Scenario& scenario, const Samples& samples);
    void RunCopyScenarios(bool onDisk);
    void RunSmallFresh(const std::string& small, bool onDisk);
    void RunSkip(const std::string& small, bool onDisk);
    void RunLarge(bool onDisk);
    void RunMixed(bool onDisk);
    void RunScaleSeries();
    void PrintPerFile();
    void RunMillion();
    void MeasureListMemory(const std::string& source, std::size_t files);
    void MeasureLogWindows();
    std::map<std::string, long> Trace(const Tool& tool, const std::string& source, std::size_t files, bool skip,
                                      const std::string& user);
    void CountCalls();
    void CountCopiedCalls(const std::string& fewer, const std::string& more);
    void CountSkippedCalls(const std::string& fewer, const std::string& more);
    void PrintStartup();
    void PrintGoals() const;

    Options options_;
    std::string memory_;   // the work folder in memory
    std::string disk_;     // the work folder on disk; empty when there is none
    std::string display_;  // the X display of the X11 runs; empty when there is none
    std::vector<Goal> goals_;
    std::map<std::size_t, std::map<std::string, double>> perFile_;  // files -> tool -> µs per file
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

// `tools` without the X11 ones when there is no X server, and with the build
// before after Ferrix offscreen when one is given.
std::vector<Tool> Benchmark::Tools(const std::vector<Tool>& tools) const
{
    std::vector<Tool> kept;
    for (const Tool& tool : tools) {
        if (!tool.IsFerrix() || tool.screen == Screen::Offscreen || !display_.empty())
            kept.push_back(tool);
        if (tool.name == kFerrixOff.name && !options_.before.empty()) {
            kept.push_back(kFerrixOff);
            kept.back().name = kBeforeName;
            kept.back().program = options_.before;
        }
    }
    return kept;
}

// One copy run of Ferrix in a process of its own, as a user starts it.
Sample Benchmark::RunFerrixChild(const Scenario& scenario, const Tool& tool)
{
    const bool skip = scenario.state == TargetState::Full;
    std::vector<std::string> argv = {tool.program.empty() ? ProgramFileName() : tool.program, "--copy-once",
                                     scenario.source, TargetFor(scenario.source), std::to_string(scenario.files)};
    if (skip)
        argv.push_back("skip");
    argv.insert(argv.end(), {"--log-dir", ProgramDir(scenario.onDisk)});
    if (!tool.logFile)
        argv.push_back("--no-log-file");
    std::vector<std::string> environment =
        tool.screen == Screen::X11 ? std::vector<std::string>{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_}
                                   : std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"};
    environment.insert(environment.end(), tool.environment.begin(), tool.environment.end());
    const ProcessRun process = RunProcess(argv, environment, true);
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
Samples Benchmark::RunScenario(const Scenario& scenario, int rounds)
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
    Samples samples(count);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(round)) % count;
            samples[i].push_back(RunOnce(scenario, scenario.tools[i]));
            if (scenario.tools[i].IsFerrix() && scenario.tools[i].program.empty())
                startups_[scenario.tools[i].screen].push_back(samples[i].back().startup);
        }
        std::fprintf(stderr, "%d ", round + 1);
    }
    std::fprintf(stderr, "\n");
    return samples;
}

std::optional<std::size_t> Find(const Scenario& scenario, const std::string& tool)
{
    for (std::size_t i = 0; i < scenario.tools.size(); ++i)
        if (scenario.tools[i].name == tool)
            return i;
    return std::nullopt;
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

// The median of the paired ratios of `tool` to `other` (to the scenario's baseline
// when empty): both from the click, or both as whole processes. None when either
// was not run.
std::optional<double> RatioOf(const Scenario& scenario, const Samples& samples, const std::string& tool,
                              const std::string& other = {}, bool whole = false)
{
    const std::optional<std::size_t> own = Find(scenario, tool);
    const std::optional<std::size_t> base = other.empty() ? BaselineOf(scenario) : Find(scenario, other);
    if (!own || !base)
        return std::nullopt;
    const auto field = whole ? &Sample::whole : &Sample::seconds;
    return PairedRatio(Field(samples[*own], field), Field(samples[*base], field));
}

void PrintRow(const std::string& name, const std::vector<double>& values, const std::string& ratio,
              const std::string& withStartup, const std::string& note)
{
    std::printf("  %-34s %7.3f  %6.3f - %-6.3f  %-7s %-8s %s\n", name.c_str(), Median(values), Min(values), Max(values),
                ratio.c_str(), withStartup.c_str(), note.c_str());
}

void Benchmark::Print(const Scenario& scenario, const Samples& samples)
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
            PrintRow(name, Field(own, &Sample::seconds), Format("%.2f", *RatioOf(scenario, samples, tool.name)),
                     Format("%.2f", *RatioOf(scenario, samples, tool.name, {}, true)), note);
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

Verdict Check(std::optional<double> value, double limit, const char* format)
{
    if (!value)
        return {};
    return {Format(format, *value), *value <= limit, true};
}

// A goal of both paths: the default path's figure and the ring's, each at most `limit`.
void Benchmark::Judge(const std::string& text, double limit, std::optional<double> fallback,
                      std::optional<double> ring)
{
    goals_.push_back({text + " <= " + Format("%.2f", limit), Check(fallback, limit, "%.2f"), Check(ring, limit, "%.2f"),
                      true});
}

// A goal that does not depend on the copy's path: `value` at most `limit`.
void Benchmark::JudgeEither(const std::string& text, double value, double limit, const char* format)
{
    goals_.push_back({text + " <= " + Format("%g", limit), Check(value, limit, format), {}, false});
}

// The goals of a copy scenario: Ferrix offscreen at most `limit` x the baseline on
// both paths, and the default path against the build before.
void Benchmark::JudgeScenario(const std::string& what, const Scenario& scenario, const Samples& samples,
                              double limit)
{
    Judge(what + ": Ferrix offscreen x " + BaselineName(scenario), limit, RatioOf(scenario, samples, kFerrixOff.name),
          RatioOf(scenario, samples, kFerrixOffRing.name));
    JudgeBefore(what, scenario, samples);
}

// The default path within 3 % of the build before, when that ran.
void Benchmark::JudgeBefore(const std::string& what, const Scenario& scenario, const Samples& samples)
{
    if (Find(scenario, kBeforeName))
        Judge(what + ": Ferrix offscreen x " + kBeforeName, 1.03,
              RatioOf(scenario, samples, kFerrixOff.name, kBeforeName), std::nullopt);
}

// The median time per file of each Ferrix offscreen and of cp -r in `scenario`, for
// the table of time per file.
void Benchmark::NotePerFile(const Scenario& scenario, const Samples& samples)
{
    for (std::size_t i = 0; i < scenario.tools.size(); ++i) {
        const Tool& tool = scenario.tools[i];
        if ((tool.IsFerrix() && tool.screen == Screen::Offscreen && tool.logFile) || tool.name == kCp.name)
            perFile_[scenario.files][tool.name] =
                Median(Field(samples[i], &Sample::seconds)) / static_cast<double>(scenario.files) * 1e6;
    }
}

std::string Where(bool onDisk) { return onDisk ? "on disk" : "in memory"; }

// Small, skipped, large and mixed, in memory or on disk.
void Benchmark::RunCopyScenarios(bool onDisk)
{
    const std::string small = MakeSource(onDisk ? disk_ : memory_, "small", {20000, 200, 0});
    RunSmallFresh(small, onDisk);
    RunSkip(small, onDisk);
    if (options_.quick && !onDisk)
        MeasureListMemory(small, 20000);
    RemoveTree(small);
    RemoveTree(TargetFor(small));
    RunLarge(onDisk);
    RunMixed(onDisk);
}

// 20,000 small files into a fresh target (the tree `small`): both paths against
// cp -r (in memory also cp -a and rsync -a), under X11 against offscreen.
void Benchmark::RunSmallFresh(const std::string& small, bool onDisk)
{
    std::vector<Tool> all{kFerrixX11, kFerrixX11Ring, kFerrixOff, kFerrixOffRing, kCp};
    if (!onDisk)
        all.insert(all.end(), {kCpA, kRsync});
    const Scenario fresh{"small", "small, " + Where(onDisk) + ": 20,000 files of 1-8 KiB in 200 folders, fresh target",
                         small, 20000, TargetState::Fresh, onDisk, Tools(all)};
    const Samples samples = RunScenario(fresh, options_.rounds);
    Print(fresh, samples);
    const std::string what = "small, fresh, " + Where(onDisk);
    JudgeScenario(what, fresh, samples, onDisk ? 0.75 : 0.65);
    if (!onDisk) {
        Judge(what + ": Ferrix offscreen x cp -r, whole processes (start-up included)", 0.80,
              RatioOf(fresh, samples, kFerrixOff.name, {}, true), RatioOf(fresh, samples, kFerrixOffRing.name, {}, true));
        NotePerFile(fresh, samples);
    }
    Judge(what + ": Ferrix X11 x Ferrix offscreen", 1.05, RatioOf(fresh, samples, kFerrixX11.name, kFerrixOff.name),
          RatioOf(fresh, samples, kFerrixX11Ring.name, kFerrixOffRing.name));
}

// The same files, all present in the target, skipped: against cp -r -n (in memory
// also rsync -a --ignore-existing), with the log file on and off.
void Benchmark::RunSkip(const std::string& small, bool onDisk)
{
    const std::vector<Tool> all =
        onDisk ? std::vector<Tool>{kFerrixX11, kFerrixOff, kFerrixOffRing, kFerrixOffNoLog, kCpN}
               : std::vector<Tool>{kFerrixX11,      kFerrixX11Ring,  kFerrixX11NoLog, kFerrixOff,
                                   kFerrixOffRing,  kFerrixOffNoLog, kCpN,            kRsyncIgnore};
    const Scenario skip{"skip", "skip, " + Where(onDisk) + ": the same 20,000 files, all present, \"Skip existing files\"",
                        small, 20000, TargetState::Full, onDisk, Tools(all)};
    const Samples samples = RunScenario(skip, options_.rounds);
    Print(skip, samples);
    JudgeScenario("all skipped, " + Where(onDisk) + ", log file on", skip, samples, 1.10);
}

// 20 files of 50 MiB into a fresh target, against cp -r (in memory also cp -a and rsync -a).
void Benchmark::RunLarge(bool onDisk)
{
    const std::string large = MakeSource(onDisk ? disk_ : memory_, "large", {0, 0, 20});
    const Scenario big{"large", "large, " + Where(onDisk) + ": 20 files of 50 MiB, fresh target", large, 20,
                       TargetState::Fresh, onDisk,
                       Tools(onDisk ? std::vector<Tool>{kFerrixX11, kFerrixOff, kFerrixOffRing, kCp}
                                    : std::vector<Tool>{kFerrixX11, kFerrixX11Ring, kFerrixOff, kFerrixOffRing, kCp,
                                                        kCpA, kRsync})};
    const Samples samples = RunScenario(big, options_.rounds);
    Print(big, samples);
    JudgeScenario("large, fresh, " + Where(onDisk), big, samples, 1.00);
    RemoveTree(large);
    RemoveTree(TargetFor(large));
}

// 10,000 small and 10 large files, each replacing a copy made by cp -r, against cp -r
// (in memory also cp -a and rsync -a).
void Benchmark::RunMixed(bool onDisk)
{
    const std::string mixed = MakeSource(onDisk ? disk_ : memory_, "mixed", {10000, 100, 10});
    const Scenario replace{"mixed",
                           "mixed, " + Where(onDisk) +
                               ": 10,000 small and 10 x 50 MiB, replacing every file (target made by cp -r)",
                           mixed, 10010, TargetState::Replace, onDisk,
                           Tools(onDisk ? std::vector<Tool>{kFerrixX11, kFerrixOff, kFerrixOffRing, kCp}
                                        : std::vector<Tool>{kFerrixX11, kFerrixX11Ring, kFerrixOff, kFerrixOffRing,
                                                            kCp, kCpA, kRsync})};
    const Samples samples = RunScenario(replace, options_.rounds);
    Print(replace, samples);
    JudgeScenario("mixed, replacing, " + Where(onDisk), replace, samples, 0.90);
    RemoveTree(mixed);
    RemoveTree(TargetFor(mixed));
}

// Both paths and cp -r on fresh targets at 2,000 and 200,000 small files (20,000
// comes from the small scenario), and how the time per file grows.
void Benchmark::RunScaleSeries()
{
    std::vector<std::size_t> sizes{2000};
    if (!options_.quick)
        sizes.push_back(200000);
    for (const std::size_t files : sizes) {
        const std::string source = MakeSource(memory_, "scale-" + std::to_string(files), {files, files / 100, 0});
        const Scenario scenario{"scale", "scale, in memory: " + std::to_string(files) + " small files, fresh target",
                                source, files, TargetState::Fresh, false, Tools({kFerrixOff, kFerrixOffRing, kCp})};
        const int rounds = files > 20000 ? std::max(2, options_.rounds - 2) : options_.rounds;
        const Samples samples = RunScenario(scenario, rounds);
        Print(scenario, samples);
        NotePerFile(scenario, samples);
        JudgeBefore("scale, " + std::to_string(files) + " files", scenario, samples);
        if (files > 20000)
            MeasureListMemory(source, files);
        RemoveTree(source);
        RemoveTree(TargetFor(source));
    }
    PrintPerFile();
}

// The table of time per file over the scale series, and its growth on both paths.
void Benchmark::PrintPerFile()
{
    std::printf("\n== time per file (median, fresh target, in memory, Ferrix offscreen from the click)\n");
    for (const auto& [files, tools] : perFile_) {
        std::printf("  %7zu files:", files);
        for (const auto& [tool, us] : tools)
            std::printf("  %s %.1f us", tool.c_str(), us);
        std::printf("\n");
    }
    if (perFile_.size() < 2)
        return;
    const auto& [fewest, first] = *perFile_.begin();
    const auto& [most, last] = *perFile_.rbegin();
    const auto growth = [&](const std::string& tool) -> std::optional<double> {
        if (!first.contains(tool) || !last.contains(tool))
            return std::nullopt;
        return last.at(tool) / first.at(tool);
    };
    std::printf("  growth %zu -> %zu files:", fewest, most);
    for (const auto& [tool, us] : last)
        if (growth(tool))
            std::printf("  %s %.2f x", tool.c_str(), *growth(tool));
    std::printf("\n");
    Judge("scale: Ferrix offscreen's time per file, " + std::to_string(most) + " / " + std::to_string(fewest) + " files",
          1.10, growth(kFerrixOff.name), growth(kFerrixOffRing.name));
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
    JudgeEither("file list at " + std::to_string(list.Count()) + " files: bytes per file beyond the path", overhead, 32,
                "%.1f");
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
    JudgeEither("a million skipped files: the log window's bytes per line beyond the line's own",
                (report.at("storeBytes") - report.at("textBytes")) / lines, 16, "%.1f");
    JudgeEither("a million skipped files: seconds until the full log window is shown", report.at("showSeconds"), 0.30);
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
        JudgeEither("log window, " + where + ": microseconds per line added while hidden", report.at("appendMicros"),
                    1.00);
        JudgeEither("log window, " + where + ": bytes per line beyond the line's own", beyond, 16, "%.1f");
        JudgeEither("log window, " + where + ": seconds until shown", report.at("showSeconds"), 0.30);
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
    std::printf("  %-36s %6.2f per file\n", name.c_str(), perFile);
    if (!detail)
        return perFile;
    std::map<std::string, long> names(fewer);
    names.insert(more.begin(), more.end());
    for (const auto& [call, count] : names)
        if (std::abs(CallsBetween(more, fewer, call)) / files >= 0.005)
            std::printf("      %-18s %6.3f\n", call.c_str(), CallsBetween(more, fewer, call) / files);
    return perFile;
}

// Runs `tool` from the tree `source` of `files` files into its target under strace
// (as `user` when one is named) and returns its calls per name: into a fresh
// target, or with `skip` into the full one as it is, the log file in a folder that
// every user may write.
std::map<std::string, long> Benchmark::Trace(const Tool& tool, const std::string& source, std::size_t files, bool skip,
                                             const std::string& user)
{
    const std::string target = TargetFor(source);
    if (!skip) {
        RemoveTree(target);
        MakeDir(target);
    }
    std::vector<std::string> argv =
        tool.IsFerrix() ? std::vector<std::string>{tool.program.empty() ? ProgramFileName() : tool.program,
                                                   "--copy-once", source, target, std::to_string(files)}
                        : tool.Argv(source, target);
    if (tool.IsFerrix() && skip) {
        argv.insert(argv.end(), {"skip", "--log-dir", memory_ + "/shared-log"});
        std::remove((memory_ + "/shared-log/Ferrix-log.txt").c_str());  // made anew by whoever runs
    }
    return CountSystemCalls(argv, memory_ + "/strace.txt", user, tool.environment);
}

constexpr double kCountedFiles = 4000;  // the files between the two trees of the call counts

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
    CountCopiedCalls(fewer, more);
    CountSkippedCalls(fewer, more);
    for (const std::string& source : {fewer, more}) {
        RemoveTree(source);
        RemoveTree(TargetFor(source));
    }
}

// System calls per small file copied into a fresh target, on both paths.
void Benchmark::CountCopiedCalls(const std::string& fewer, const std::string& more)
{
    std::printf("\n== system calls per copied small file (strace -f -c; fresh target; 5,000 minus 1,000 files; the "
                "kernel's own workers are not traced)\n");
    for (const Tool& tool : Tools({kFerrixOff, kFerrixOffRing, kCp, kCpA, kRsync})) {
        const std::map<std::string, long> calls = Trace(tool, more, 5000, false, {});
        PrintCalls(tool.name, Trace(tool, fewer, 1000, false, {}), calls, kCountedFiles, tool.IsFerrix());
        if (!tool.environment.empty() && !calls.contains("io_uring_enter"))
            std::printf("      (no io_uring_enter: the kernel refused the ring, and this row ran the default path)\n");
    }
}

// System calls per small file skipped, every file present, the log file on: on both
// paths, as root also as an ordinary user (root's log file gets one check more).
void Benchmark::CountSkippedCalls(const std::string& fewer, const std::string& more)
{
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
        const std::string who = user.empty() ? (root ? "as root" : "") : "as " + user;
        std::map<std::string, double> perFile;
        for (const Tool& tool : Tools({kFerrixOff, kFerrixOffRing}))
            perFile[tool.name] = PrintCalls(tool.name + (who.empty() ? "" : ", " + who),
                                            Trace(tool, fewer, 1000, true, user), Trace(tool, more, 5000, true, user),
                                            kCountedFiles, true);
        Judge("system calls per skipped small file, Ferrix" + (who.empty() ? "" : " " + who), 2.5,
              perFile[kFerrixOff.name], perFile[kFerrixOffRing.name]);
    }
    PrintCalls("cp -r -n", Trace(kCpN, fewer, 1000, true, {}), Trace(kCpN, more, 5000, true, {}), kCountedFiles, false);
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

std::string Shown(const Verdict& verdict)
{
    return verdict.measured ? verdict.figure + (verdict.met ? " met" : " MISS") : "-";
}

void Benchmark::PrintGoals() const
{
    std::printf("\n== goals (medians of paired ratios from this run; Ferrix from the click, without its start-up, "
                "unless said; \"-\": not measured in this run)\n");
    std::printf("  %-100s %-14s %s\n", "", "default path", "ring path");
    for (const Goal& goal : goals_)
        if (goal.paths)
            std::printf("  %-100s %-14s %s\n", goal.text.c_str(), Shown(goal.fallback).c_str(),
                        Shown(goal.ring).c_str());
    std::printf("  either path:\n");
    for (const Goal& goal : goals_)
        if (!goal.paths)
            std::printf("  %-100s %s\n", goal.text.c_str(), Shown(goal.fallback).c_str());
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
    std::printf("paths: the rows \"..., ring\" copy their batches through the kernel's submission ring (%s in their "
                "environment); the other Ferrix rows take the default path, one file at a time\n",
                kRingOn.c_str());
    if (!options.before.empty())
        std::printf("before: %s, another build's benchmark, runs the rows \"%s\" as this one runs \"%s\"\n",
                    options.before.c_str(), kBeforeName.c_str(), kFerrixOff.name.c_str());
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
        "usage: ferrix_bench [--quick] [--rounds N] [--dir FOLDER] [--disk-dir FOLDER] [--before PROGRAM]\n"
        "  --quick       3 rounds; no 200,000-file or million-file case, a log window of 200,000 lines\n"
        "  --rounds N    timed rounds per scenario after the warm-up (default 5)\n"
        "  --dir FOLDER  where the work folder in memory is made (default /dev/shm)\n"
        "  --disk-dir FOLDER  where the work folder on disk is made (default $TMPDIR or /tmp; \"\" for none)\n"
        "  --before PROGRAM   an older build's ferrix_bench, timed beside this one as \"Ferrix offscreen, before\"\n"
        "       ferrix_bench --copy-once SOURCE TARGET FILES [skip] [--log-dir DIR] [--no-log-file] [--beep]\n"
        "                    [--measure-log-window]       one copy run (for strace, perf, callgrind)\n"
        "       ferrix_bench --beep-once                       the beep of \"Beep when ready\", timed\n"
        "       ferrix_bench --log-window LINES                one hidden log window filled, shown and scrolled\n"
        "       ferrix_bench --make-tree FILES FOLDERS LARGE FOLDER [EMPTY]   the benchmark's tree of that shape\n");
}

// The absolute path of the program `path`, or "" with a message when it cannot be run.
std::string Executable(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) && access(resolved, X_OK) == 0)
        return resolved;
    std::fprintf(stderr, "ferrix_bench: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
    return {};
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
        } else if (args[i] == "--before" && i + 1 < args.size()) {
            options.before = Executable(args[++i]);
            if (options.before.empty())
                return 2;
        } else {
            Usage();
            return 2;
        }
    }
    unsetenv("FERRIX_IO_URING");  // the default path unless a row asks for the ring
    return RunBenchmark(options);
}
