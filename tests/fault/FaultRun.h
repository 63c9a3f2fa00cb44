// The copy run driven through the real main window, with checks of the sound
// outcome that every fault must leave: nothing half-written under a real name,
// no old file lost, no temporary left, a true summary.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FaultEnv.h"
#include "FormTesting.h"

namespace ferrix::test {

// Relative path -> content.
using Files = std::map<std::string, std::string>;

struct RunOptions {
    bool skipExisting = false;
    bool beep = false;
    bool recurse = true;
    bool logToFile = true;
};

// Skips the test, with the reason, where file systems cannot be mounted.
#define FERRIX_NEEDS_MOUNTS()                                          \
    do {                                                                \
        if (!::ferrix::test::MountsUnavailable().empty())               \
            GTEST_SKIP() << ::ferrix::test::MountsUnavailable();        \
    } while (0)

class FaultRun : public testing::Test {
protected:
    FaultRun();

    // Writes `files` below `root`.
    static void Plant(const std::string& root, const Files& files);
    // The source files as the run lists them, relative to `source`, in listing order.
    std::vector<std::string> ListingOrder(bool recurse = true) const;
    // Clicks "Copy source to target" with `options`; returns the log texts of this
    // run, after checking that only the log window opened.
    Lines Run(const RunOptions& options = {});
    // Runs `action` once, at the first point where the run lets messages through
    // while Label3 reads `progress`; Fired() tells whether it ran.
    void AtProgress(const std::string& progress, std::function<void()> action);
    bool Fired() const { return fired_; }

    std::string CouldNotCopy(const std::string& relative) const;
    // The sound outcome of a run over the source `files`: each of `failed` is logged
    // as not copied and its target is as in `before` (or absent); every other file
    // arrived whole; the summary counts exactly the copies; no temporary is left.
    void ExpectSound(const Lines& log, const Files& files, const std::set<std::string>& failed,
                     const Files& before = {}) const;

    TempDir tmp;
    FormsFixture forms;
    std::string source = tmp / "source";
    std::string target = tmp / "target";

private:
    std::unique_ptr<Poller> probe_;
    bool fired_ = false;
};

// The lines, one per line of text, for a failure message.
std::string Joined(const Lines& lines);

// The entries below `root` (relative) that are temporaries of a copy.
std::vector<std::string> Temporaries(const std::string& root);

}  // namespace ferrix::test
