// Absolute paths written as the system writes a process's current directory.
#pragma once

#include <string>

namespace ferrix {

// `path` made absolute against the process's current directory, without ".", ".."
// or doubled separators and without a trailing separator, except the one of a root
// ("/", "C:\"). Throws Error, naming the path, for an empty path or one the system
// cannot make absolute.
std::string FullDirectoryName(const std::string& path);

// The absolute path of what `path` leads to, every link and junction on the way
// followed, without a trailing separator except a root's; empty when it leads
// nowhere or cannot be reached.
std::string ResolvedPath(const std::string& path);

}  // namespace ferrix
