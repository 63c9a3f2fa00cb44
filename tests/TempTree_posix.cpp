/*
 * Holds the POSIX side of the test trees: making unique temporary directories, setting and reading
 * a path's mode and modification time, and setting environment variables, either for good or
 * scoped to a ScopedEnv's life. Each failing system call ends in Fail with the errno it left, so a
 * caller gets a result or an exception, never an error code.
 */
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempTree.h"
#include "TempTreeSystem.h"

namespace ferrix::test {

std::string SystemTempDirectory()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; any other value is returned as it is.
    return base && *base ? base : "/tmp";
}

std::string NewTempDirectory(const std::string& base)
{
    std::string templ = base + "/ferrix-test-XXXXXX";
    // mkdtemp replaces the six X's in place and creates the directory, so templ then holds the
    // path it made.
    if (!mkdtemp(templ.data()))
        Fail("cannot create a temporary directory", templ, errno);
    return templ;
}

void SetMode(const std::string& path, mode_t mode)
{
    if (chmod(path.c_str(), mode) != 0)
        Fail("cannot change the mode of", path, errno);
}

void SetTimes(const std::string& path, long seconds, long nanoseconds)
{
    // Access and modification time get the same value, and flag 0 follows a symbolic link to its
    // target.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Fail("cannot set the times of", path, errno);
}

std::filesystem::path FsPath(const std::string& path) { return path; }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

std::string UnusualName() { return "caf\xe9"; }

void SetEnvironment(const char* name, const char* value, bool overwrite) { setenv(name, value, overwrite); }

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

FileStamp Stamp(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        Fail("cannot stat", path, errno);
    // The mode keeps the permission, set-ID and sticky bits, and the time is whole nanoseconds: 5
    // s and 7 ns give 5000000007.
    return {static_cast<unsigned>(st.st_mode & 07777), st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    old_ = old ? old : "";
    if (value ? setenv(name, value, 1) : unsetenv(name))
        Fail("cannot set the environment variable", name_, errno);
}

ScopedEnv::~ScopedEnv() { hadOld_ ? setenv(name_.c_str(), old_.c_str(), 1) : unsetenv(name_.c_str()); }

std::string InstalledProgramDir() { return FERRIX_INSTALLED_BINDIR; }

TwoDrives DrivesForChooser(const std::string& tmp) { return {"/", Join(tmp, "stick")}; }

}  // namespace ferrix::test
