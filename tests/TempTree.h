// Real temporary directory trees for tests. Every helper throws, naming the path
// and the system's reason, when it cannot set up what the test asked for.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ferrix::test {

// A fresh directory below the system's temporary directory, removed with all it
// holds (permissions restored first) when the object ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // `relative` below this directory.
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// Writes `content` to `path`, creating missing parent directories.
void WriteFile(const std::string& path, std::string_view content, mode_t mode = 0644);
std::string ReadFile(const std::string& path);
void MakeDirs(const std::string& path);
void SetMode(const std::string& path, mode_t mode);
// Sets the modification time (and access time) of `path`, in seconds since the epoch.
void SetTimes(const std::string& path, long seconds, long nanoseconds = 0);
bool Exists(const std::string& path);

// Every entry below `root`, as sorted relative paths (directories end in "/").
std::vector<std::string> TreeListing(const std::string& root);

// Compares two trees: same entries, same bytes, same permission bits and
// modification times. Returns a description of the first difference, or "".
std::string CompareTrees(const std::string& expected, const std::string& actual);

}  // namespace ferrix::test
