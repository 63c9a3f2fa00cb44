#include "system/LogLocation.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrix {

namespace {

// The value of the environment variable `name` when it is an absolute path, else empty.
std::string AbsolutePathFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The user's home directory: $HOME, else the one the user database names.
std::string HomeDir()
{
    std::string home = AbsolutePathFromEnvironment("HOME");
    if (home.empty())
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `dir` and its missing parents with mode 0700, outermost first; levels that
// exist stay as they are. True when a directory is at `dir` afterwards.
bool MakePrivateDirs(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateDirs(dir.substr(0, slash)))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || (errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Whether the level `st` of a path is one that no other user can change: owned by
// root or by this process's user, and writable by no one else, unless it is sticky
// (then another user can rename or remove only entries of their own, and the next
// level is checked in turn).
bool NoOtherUserCanChange(const struct stat& st)
{
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return false;
    return S_ISLNK(st.st_mode) || !(st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_mode & S_ISVTX);
}

// Whether every level of the absolute path `path` that exists, from the root down,
// is a directory, or a link to one, that no other user can change (a link's own
// target path checked the same way), so that no other user can lead a file written
// below it elsewhere, now or later: nor by a link planted on the way, nor by a level
// renamed and replaced. Levels that do not exist yet end the check: they are made
// by this process.
bool OnlyOwnLevels(const std::string& path)
{
    std::size_t end = 0;
    do {
        end = path.find('/', end + 1);
        const std::string level = path.substr(0, end);
        if (level.back() == '/')
            continue;  // an empty level ("//"): its folder was checked already
        struct stat st;
        if (lstat(level.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!NoOtherUserCanChange(st) || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)))
            return false;
        char target[PATH_MAX];
        if (S_ISLNK(st.st_mode) && (!realpath(level.c_str(), target) || !OnlyOwnLevels(target)))
            return false;
    } while (end != std::string::npos);
    return true;
}

}  // namespace

bool IsInstalledProgramDir(const std::string& programDir)
{
    static const std::string installed = FERRIX_INSTALLED_BINDIR;
    if (programDir == installed)
        return true;
    // Asked once per log line, with the same program directory every time: the
    // answer for the last one is kept, so that a run of many lines costs no stats.
    static std::string lastDir;
    static bool lastAnswer = false;
    if (programDir.empty() || programDir == lastDir)
        return !programDir.empty() && lastAnswer;
    struct stat program, bin;
    lastAnswer = stat(programDir.c_str(), &program) == 0 && stat(installed.c_str(), &bin) == 0 &&
                 program.st_dev == bin.st_dev && program.st_ino == bin.st_ino;
    lastDir = programDir;
    return lastAnswer;
}

std::string UserStateDir()
{
    std::string state = AbsolutePathFromEnvironment("XDG_STATE_HOME");
    if (state.empty()) {
        const std::string home = HomeDir();
        if (home.empty())
            return {};
        state = home + (home == "/" ? "" : "/") + ".local/state";
    }
    while (state.size() > 1 && state.back() == '/')
        state.pop_back();
    return state + (state == "/" ? "" : "/") + "ferrix";
}

std::string LogFileDirectory(const std::string& programDir)
{
    return IsInstalledProgramDir(programDir) ? UserStateDir() : programDir;
}

bool MakeUserStateDir(const std::string& dir)
{
    if (dir.empty() || dir[0] != '/')
        return false;
    // A home directory that is not there (a system account's "/nonexistent") is not
    // made for a log file.
    const std::string home = HomeDir();
    if (!home.empty() && home != "/" && dir.rfind(home + "/", 0) == 0 && !IsDirectory(home))
        return false;
    // Checked before anything is made in another user's folder, and again once all is
    // there, since a missing level may have been made by another user meanwhile.
    struct stat st;
    const bool existed = lstat(dir.c_str(), &st) == 0;
    if (!OnlyOwnLevels(dir) || !MakePrivateDirs(dir) || (!existed && !OnlyOwnLevels(dir)))
        return false;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace ferrix
