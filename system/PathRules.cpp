/*
 * Path string rules that take a PathStyle, so one code path serves both '/' and '\\' names;
 * NativePaths is the build system's style and the default for every function. ExtractFileDir scans
 * backward for the last separator or drive colon. SplitRelative walks levels forward and moves
 * each kept name into the folder part. Nothing is shared between calls but the style constants.
 */
#include "system/PathRules.h"

namespace ferrix {

#ifdef _WIN32
const PathStyle NativePaths = WindowsPaths;
#else
const PathStyle NativePaths = PosixPaths;
#endif

namespace {

bool IsDriveDelimiter(char c, PathStyle style) { return style.drives && c == ':'; }

// The separators that `style`'s system reads between levels: Windows takes "/" too.
std::string_view LevelSeparators(PathStyle style) { return style.drives ? "\\/" : "/"; }

}  // namespace

std::string ExtractFileDir(std::string_view fileName, PathStyle style)
{
    std::size_t last = std::string_view::npos;
    for (std::size_t i = fileName.size(); i-- > 0;) {
        if (fileName[i] == style.separator || IsDriveDelimiter(fileName[i], style)) {
            last = i;
            break;
        }
    }
    if (last == std::string_view::npos)
        return {};
    // A separator that follows another separator or a drive colon belongs to a root and is kept:
    // "/a/b" gives "/a", "/a" gives "/", "C:\x" gives "C:\".
    const bool separator = fileName[last] == style.separator;
    if (separator && last > 0 && fileName[last - 1] != style.separator &&
        !IsDriveDelimiter(fileName[last - 1], style))
        return std::string(fileName.substr(0, last));
    return std::string(fileName.substr(0, last + 1));
}

bool NamesDrive(std::string_view path, PathStyle style)
{
    if (!style.drives)
        return !path.empty() && path[0] == style.separator;
    // A UNC path "\\server\share" names its drive as "C:" does.
    return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\\\");
}

PathParts SplitRelative(std::string_view relative, PathStyle style)
{
    const std::string_view separators = LevelSeparators(style);
    PathParts parts;
    while (!relative.empty()) {
        // On Windows either separator ends a level, while the result joins levels with
        // style.separator only.
        const std::size_t separator = relative.find_first_of(separators);
        const std::string_view level = relative.substr(0, separator);
        relative = separator == std::string_view::npos ? std::string_view() : relative.substr(separator + 1);
        if (level.empty() || level == ".")
            continue;
        // Each kept level pushes the previous name onto dir, so the last one stays in name:
        // "a/./b//c" gives dir "a/b", name "c".
        if (!parts.name.empty()) {
            if (!parts.dir.empty())
                parts.dir += style.separator;
            parts.dir += parts.name;
        }
        parts.name = level;
    }
    return parts;
}

std::string IncludeTrailingSeparator(std::string_view dir, PathStyle style)
{
    std::string result(dir);
    if (!result.empty() && result.back() != style.separator)
        result += style.separator;
    return result;
}

}  // namespace ferrix
