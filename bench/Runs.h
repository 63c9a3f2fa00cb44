// One timed run of each tool: Ferrix's real copy run in this process, and the
// other tools as child processes.
#pragma once

#include <string>
#include <vector>

namespace ferrix::bench {

// Runs `argv` as a child process (stdout discarded) and waits for it. Returns
// the wall-clock seconds from start to exit. Throws when it cannot start or
// exits with a failure status.
double RunCommand(const std::vector<std::string>& argv);

// Removes `path` with all it holds (nothing when absent). Throws on failure.
void RemoveTree(const std::string& path);

// Creates the directory `path`. Throws on failure.
void MakeDir(const std::string& path);

// Writes the file system holding `path` to disk. Returns the seconds it took.
double SyncFileSystem(const std::string& path);

struct FerrixRun {
    double seconds = 0;       // from the click on "Copy source to target" to the log window
    double flushSeconds = 0;  // of which the final flush (syncfs)
    double peakMiB = 0;       // peak resident memory during the run above the resident memory before it
};

// Copies `source` into the existing directory `target` with the real main window
// (offscreen), "Skip existing files" set to `skipExisting`, the log file going to
// `programDir`. Throws unless the run's summary says `expectCopied` of `expectTotal`
// files were copied.
FerrixRun RunFerrix(const std::string& source, const std::string& target, bool skipExisting,
                    const std::string& programDir, std::size_t expectCopied, std::size_t expectTotal);

// Seconds spent in syncfs since the program started (every call made by Ferrix's code).
double FlushSecondsSoFar();

}  // namespace ferrix::bench
