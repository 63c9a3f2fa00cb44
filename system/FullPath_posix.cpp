/*
 * Makes paths absolute as text alone, joining a relative path to the current directory, or by
 * following every link through realpath.
 */
#include "system/FullPath.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <unistd.h>

#include "system/Errors.h"

namespace ferrix {

std::string FullDirectoryName(const std::string& path)
{
    if (path.empty())
        throw Error("Cannot open directory \"\": " + std::string(std::strerror(ENOENT)));
    std::filesystem::path full(path);
    if (full.is_relative()) {
        char buffer[4096];
        // When getcwd fails, such as for a current directory longer than 4096 bytes, the path is
        // joined to "/" instead.
        full = std::filesystem::path(getcwd(buffer, sizeof buffer) ? buffer : "/") / full;
    }
    std::string normal = full.lexically_normal().string();
    // lexically_normal can leave a trailing slash ("a/b/.." gives "a/"); size above 1 keeps the
    // root "/".
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// Reads every link on the way (realpath).
std::string ResolvedPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    // realpath with a null buffer allocates with malloc, so the text is copied before free.
    free(resolved);
    return result;
}

}  // namespace ferrix
