#include "copy/PathMapping.h"

namespace ferrix {

PathMapping::PathMapping(std::string_view source, std::string_view target, PathStyle style)
    : sourcePrefix_(IncludeTrailingSeparator(source, style)), targetPrefix_(IncludeTrailingSeparator(target, style))
{
}

std::string PathMapping::TargetPath(std::string_view sourcePath) const
{
    std::string result = targetPrefix_;
    if (sourcePath.starts_with(sourcePrefix_))
        sourcePath.remove_prefix(sourcePrefix_.size());
    result.append(sourcePath);
    return result;
}

}  // namespace ferrix
