// System calls counted with strace -c -f.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ferrix::bench {

// Runs `argv` under `strace -f -c` and returns the calls made per system call
// name (the summary's "calls" column), summed over every process of the run; as
// the user `user` when one is named (strace run as root), with `environment`
// (NAME=value) added to this process's. Throws when strace or the command fails.
std::map<std::string, long> CountSystemCalls(const std::vector<std::string>& argv, const std::string& summaryFile,
                                             const std::string& user = {},
                                             const std::vector<std::string>& environment = {});

}  // namespace ferrix::bench
