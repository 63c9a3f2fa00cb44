#include "system/PathRules.h"

namespace ferrix {

#ifdef _WIN32
const PathStyle NativePaths = WindowsPaths;
#else
const PathStyle NativePaths = PosixPaths;
#endif

namespace {

bool IsDriveDelimiter(char c, PathStyle style) { return style.drives && c == ':'; }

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
    return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\\\");
}

std::string IncludeTrailingSeparator(std::string_view dir, PathStyle style)
{
    std::string result(dir);
    if (!result.empty() && result.back() != style.separator)
        result += style.separator;
    return result;
}

}  // namespace ferrix
