// String rules for paths: directory parts and trailing separators, written once
// for both separator styles so that the same rules hold on every system.
#pragma once

#include <string>
#include <string_view>

namespace ferrix {

struct PathStyle {
    char separator;  // '/' or '\\'
    bool drives;     // "C:" prefixes exist, and ':' ends a drive part
};

inline constexpr PathStyle PosixPaths{'/', false};
inline constexpr PathStyle WindowsPaths{'\\', true};
extern const PathStyle NativePaths;

// The directory part of a file name: everything before its last separator, but a
// root ("/", "C:\", "\\") keeps its separator and "C:x" gives "C:".
std::string ExtractFileDir(std::string_view fileName, PathStyle style = NativePaths);

// Whether `path` names the drive it is on: "/..." on POSIX; "C:..." (its second
// character a colon) or a network path "\\server\..." on Windows.
bool NamesDrive(std::string_view path, PathStyle style = NativePaths);

// A path's folder and its name.
struct PathParts {
    std::string dir;
    std::string name;
};

// The path `relative` (below some root) split into its folder and its name, the
// folder's levels joined by single separators ("" for the root itself): empty and
// "." levels are dropped. On Windows "/" counts as "\", as Windows reads it.
PathParts SplitRelative(std::string_view relative, PathStyle style = NativePaths);

// `dir` with a separator appended unless it is empty or already ends in one.
std::string IncludeTrailingSeparator(std::string_view dir, PathStyle style = NativePaths);

}  // namespace ferrix
