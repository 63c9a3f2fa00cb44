/*
 * Maps a source path to its target path by swapping the source prefix, which always ends in a
 * separator, for the target prefix.
 */
#include "copy/PathMapping.h"

namespace ferrix {

PathMapping::PathMapping(std::string_view source, std::string_view target, PathStyle style)
    : sourcePrefix_(IncludeTrailingSeparator(source, style)), targetPrefix_(IncludeTrailingSeparator(target, style))
{
}

std::string_view PathMapping::RelativePath(std::string_view sourcePath) const
{
    // A path not under the source keeps its whole text, so TargetPath appends it unchanged after
    // the target prefix.
    if (sourcePath.starts_with(sourcePrefix_))
        sourcePath.remove_prefix(sourcePrefix_.size());
    return sourcePath;
}

std::string PathMapping::TargetPath(std::string_view sourcePath) const
{
    std::string result = targetPrefix_;
    result.append(RelativePath(sourcePath));
    return result;
}

}  // namespace ferrix
