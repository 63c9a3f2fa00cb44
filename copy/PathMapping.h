// Where a listed source file goes below the target directory.
#pragma once

#include <string>
#include <string_view>

#include "system/PathRules.h"

namespace ferrix {

class PathMapping {
public:
    // `source` and `target` as the user chose them, with or without a trailing separator.
    PathMapping(std::string_view source, std::string_view target, PathStyle style = NativePaths);

    // The path of a listed source path (which begins with the source directory and a
    // separator) below the source directory, which is also its path below the target.
    std::string_view RelativePath(std::string_view sourcePath) const;
    // The target path of a listed source path: the target directory followed by the
    // path below the source.
    std::string TargetPath(std::string_view sourcePath) const;

private:
    std::string sourcePrefix_;
    std::string targetPrefix_;
};

}  // namespace ferrix
