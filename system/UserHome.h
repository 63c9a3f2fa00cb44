// The user's own folder: where a person's files begin.
#pragma once

#include <string>

namespace ferrix {

// The user's home directory: on POSIX systems $HOME when it is an absolute path, else
// the one the user database names; on Windows the profile folder, %USERPROFILE%.
// Without trailing separators (a root keeps its own); empty when the system names none.
std::string UserHomeDir();

}  // namespace ferrix
