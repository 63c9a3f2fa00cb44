/*
 * Finds the home directory from $HOME, else from the user database, and keeps only absolute paths.
 */
#include "system/UserHome.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace ferrix {

std::string UserHomeDir()
{
    std::string home;
    if (const char* value = std::getenv("HOME"); value && value[0] == '/')
        home = value;
    else if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        home = entry->pw_dir;
    // A trailing '/' is trimmed but a lone root stays: "/home/u//" gives "/home/u", "/" stays "/".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

}  // namespace ferrix
