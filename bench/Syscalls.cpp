/*
 * Runs a command under strace with -f and -c, the summary going to a file, then reads that file
 * back into a map from system call name to number of calls. CountSystemCalls builds the strace
 * command line and waits for it through RunProcess. ParseSummary then keeps only the data rows of
 * the table.
 */
#include "bench/Syscalls.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bench/Runs.h"

namespace ferrix::bench {

namespace {

// Reads strace's -c summary: rows of "% time, seconds, usecs/call, calls,
// [errors,] syscall", between dashed lines, ending with a "total" row.
std::map<std::string, long> ParseSummary(const std::string& summaryFile)
{
    std::ifstream in(summaryFile);
    if (!in)
        throw std::runtime_error("cannot read " + summaryFile);
    std::map<std::string, long> calls;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // Data rows start with a percentage, which holds a '.'. Header and dashed lines fail that
        // test, and the "total" row is dropped by name.
        if (words.size() < 5 || words[0].find('.') == std::string::npos || words.back() == "total")
            continue;
        // The calls column is the fourth field whether or not an errors column follows it. A name
        // met twice is summed.
        calls[words.back()] += std::stol(words[3]);
    }
    return calls;
}

}  // namespace

std::map<std::string, long> CountSystemCalls(const std::vector<std::string>& argv, const std::string& summaryFile,
                                             const std::string& user, const std::vector<std::string>& environment)
{
    // With -o the summary goes to its own file, so it never mixes with the traced command's
    // output.
    std::vector<std::string> traced{"strace", "-f", "-c", "-o", summaryFile};
    if (!user.empty())
        traced.insert(traced.end(), {"-u", user});
    traced.push_back("--");
    traced.insert(traced.end(), argv.begin(), argv.end());
    RunProcess(traced, environment);
    return ParseSummary(summaryFile);
}

}  // namespace ferrix::bench
