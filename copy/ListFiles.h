// The recursive listing of the source files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "copy/FileList.h"

namespace ferrix {

// Appends to `list` every file of `directory` matching `mask` ("*.*" when empty),
// and with `recurse` first those of its subdirectories, depth first, each in the
// order the directory search returns them; subdirectories whose names begin with
// "." are not entered. Each directory is read once, at its own place (reached
// through no link) when the walk passes there: a link to such a directory is not
// entered, any other link to a directory is, the first time. The directory
// `excluded` (the run's target), when given and not `directory` itself, is never
// read, nor anything below it, by whatever way it is reached. Each directory read is
// recorded in `list`. A directory is read whole and closed before its
// subdirectories are, so the depth of the tree costs no descriptors. Each directory
// that cannot be searched adds nothing, one whose reading fails half-way adds what
// was read before the failure; either is appended to `unreadable` when that is given.
// `pause`, when given, is called after every few entries read or listed (a caller that
// answers its window meanwhile checks its clock there).
void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
               std::vector<std::string>* unreadable = nullptr, const std::string& excluded = {},
               const std::function<void()>& pause = {});

}  // namespace ferrix
