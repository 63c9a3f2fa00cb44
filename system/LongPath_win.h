// Every Windows file-system call of the program takes its path in the extended form
// ("\\?\C:\..." or "\\?\UNC\server\share\..."): without the system's long-path
// policy (off by default) a plain path of 260 characters or more reaches nothing.
// Fields and log lines keep the plain form. Included only by the Windows sources.
#pragma once

#include <string>
#include <string_view>

namespace ferrix {

// `path` (UTF-8) in the extended form for a W call: made full, "/" written as "\",
// empty, "." and ".." levels resolved, names kept as they are (a trailing dot or
// space is not dropped, "CON" stays a file name). A path already in the extended
// or device form ("\\?\", "\\.\") is returned as it is; "" gives "".
std::wstring ExtendedPath(std::string_view path);

// `path` with the extended prefix dropped: "\\?\C:\x" as "C:\x", "\\?\UNC\s\x" as "\\s\x".
std::string PlainPath(std::wstring_view path);

// Whether Windows refuses `name` (one level of a path) as the name of a new file or
// folder, or makes something else of it: a device name ("CON", "aux.txt", "COM1"),
// a trailing dot or space, a separator, a control character or one of <>:"|?*.
// Made through the extended form such names would exist, but Explorer could not
// open, rename or delete them.
bool IsReservedName(std::string_view name);

}  // namespace ferrix
