// Real temporary directory trees for tests. Every helper throws, naming the path
// and the system's reason, when it cannot set up what the test asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ferrix::test {

// `relative` (written with "/") below `dir`, joined with the system's separator.
std::string Join(std::string_view dir, std::string_view relative);

// A fresh directory below `base` (the system's temporary directory when empty),
// removed with all it holds (permissions restored first) when the object ends.
class TempDir {
public:
    explicit TempDir(const std::string& base = {});
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // `relative` (written with "/") below this directory.
    std::string operator/(std::string_view relative) const { return Join(path_, relative); }

private:
    std::string path_;
};

// Writes `content` to `path`, creating missing parent directories. On Windows a
// mode without the owner's write bit makes the file read-only.
void WriteFile(const std::string& path, std::string_view content, mode_t mode = 0644);
std::string ReadFile(const std::string& path);
void MakeDirs(const std::string& path);
void RemoveDir(const std::string& path);
void SetMode(const std::string& path, mode_t mode);
// Sets the modification time (and access time) of `path`, in seconds since the epoch.
void SetTimes(const std::string& path, long seconds, long nanoseconds = 0);
// True if anything, even a dangling link, is at `path`.
bool Exists(const std::string& path);

// A name that the system's 8-bit text handles badly: not valid UTF-8 on POSIX,
// outside every ANSI code page (Greek and Japanese) on Windows.
std::string UnusualName();

// Sets an environment variable of this process; an existing one only with `overwrite`.
void SetEnvironment(const char* name, const char* value, bool overwrite);

// What a copy must keep of a file besides its bytes: the permission bits (on
// Windows the read-only attribute) and the modification time in the system's units.
struct FileStamp {
    unsigned mode = 0;
    std::int64_t modified = 0;
};
FileStamp Stamp(const std::string& path);

// Every entry below `root`, as sorted relative paths written with "/" (directories end in "/").
std::vector<std::string> TreeListing(const std::string& root);

// Sets the environment variable `name` to `value` (removes it for nullptr) while the
// object lives, then restores what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_;
};

// A directory the program counts as its installed location (which it never writes
// a log file to): the install prefix's bin directory, or a folder below Program Files.
std::string InstalledProgramDir();

// Compares two trees: same entries, same bytes, same stamps. Returns a
// description of the first difference, or "".
std::string CompareTrees(const std::string& expected, const std::string& actual);

}  // namespace ferrix::test
