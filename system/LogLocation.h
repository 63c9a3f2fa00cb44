// Where the log file lives. A program in a folder of its own keeps the file beside
// itself; a program run from the place it was installed to (a folder of the system,
// shared by every user, where a user cannot write and root should not) keeps it in
// the user's own state directory instead.
#pragma once

#include <string>

namespace ferrix {

// True when `programDir` is where the program was installed: on POSIX systems the bin
// directory of the install prefix it was built for (the same directory under any
// other name counts too), on Windows a folder below Program Files.
bool IsInstalledProgramDir(const std::string& programDir);

// The user's state directory for Ferrix: $XDG_STATE_HOME/ferrix (XDG_STATE_HOME only
// when it is an absolute path), else ~/.local/state/ferrix; on Windows
// %LOCALAPPDATA%\Ferrix. Empty when the system names no such place.
std::string UserStateDir();

// The directory that holds the log file of the program in `programDir`: the user's
// state directory for an installed program, else `programDir` itself, unchanged.
std::string LogFileDirectory(const std::string& programDir);

// Makes the user's state directory `dir` ready to take a file: creates it and its
// missing parents, for the user alone (mode 0700), when it is missing (but never a
// missing home directory itself). True only when
// `dir` then is a directory owned by the user and not a link to one, so that nothing
// planted there can lead the file elsewhere.
bool MakeUserStateDir(const std::string& dir);

}  // namespace ferrix
