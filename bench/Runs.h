// One timed run of each tool: Ferrix's real copy run in a child process of its own
// (offscreen or on an X server), and the other tools as child processes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ferrix::bench {

// The steady clock in seconds: the same in every process of the machine.
double Now();

struct ProcessRun {
    double started = 0;  // Now() just before the start
    double seconds = 0;  // from the start to the exit
    double userSeconds = 0;
    double systemSeconds = 0;
    std::string output;  // its standard output, when asked for
};

// Runs `argv` as a child process with `environment` added to this one's, and waits
// for it. Its standard output is kept when `keepOutput`, else discarded. Throws when
// it cannot start or exits with a failure status.
ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                      bool keepOutput = false);

// The wall-clock seconds of RunProcess(argv).
double RunCommand(const std::vector<std::string>& argv);

// Removes `path` with all it holds (nothing when absent). Throws on failure.
void RemoveTree(const std::string& path);

// Creates the directory `path`. Throws on failure.
void MakeDir(const std::string& path);

// Writes the file system holding `path` to disk. Returns the seconds it took.
double SyncFileSystem(const std::string& path);

// What the log window holds after a run, and how fast it shows.
struct LogWindowFigures {
    double lines = 0;
    double textBytes = 0;      // the lines' own bytes
    double storeBytes = 0;     // what the memo's store holds for them
    double showSeconds = 0;    // from showing the window to its first drawing done
    double scrollSeconds = 0;  // the slowest of the drags of its scroll bar to the middle, the top and the end
};

// One copy run in this process, as the child that the benchmark starts runs it.
struct FerrixRun {
    double readyAt = 0;       // Now() when the main window was shown, ready for the click
    double seconds = 0;       // from the click on "Copy source to target" to the log window
    double flushSeconds = 0;  // of which the final flush (syncfs)
    double peakMiB = 0;       // peak resident memory during the run above the resident memory before it
    double doneAt = 0;        // Now() when the log window was closed
    LogWindowFigures log;     // when asked for
};

struct FerrixOptions {
    bool skipExisting = false;
    bool logFile = true;             // "Log errors to file"
    bool beep = false;               // "Beep when ready": off, for cp does not beep (see MeasureBeep)
    bool measureLogWindow = false;   // shows the log window again after the run and times it
};

// Copies `source` into the existing directory `target` with the real main window,
// the log file going to `programDir`. Throws unless the run's summary says
// `expectCopied` of `expectTotal` files were copied.
FerrixRun RunFerrix(const std::string& source, const std::string& target, const FerrixOptions& options,
                    const std::string& programDir, std::size_t expectCopied, std::size_t expectTotal);

// The key=value line in which a child reports `run`, and the values read back from it.
std::string Report(const FerrixRun& run);
std::map<std::string, double> ParseReport(const std::string& output);

// Times `lines` lines of a skip run's kind added to a hidden log window, its showing
// and scrolling, in this process. Prints the figures as a report line.
void MeasureLogWindow(std::size_t lines);

// Times the beep that "Beep when ready" gives, the first of this process as at the
// end of a user's first run. Prints it as a report line.
void MeasureBeep();

}  // namespace ferrix::bench
