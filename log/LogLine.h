// The time-stamped log line and the log file.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace ferrix {

inline constexpr std::string_view kLogFileName = "Ferrix-log.txt";

// `text` with every control character (bytes below 0x20, and 0x7F) and, where the
// system's text is UTF-8, every byte that is not part of valid UTF-8 and every other
// character that ends a line (the C1 controls, U+2028, U+2029) written as an escape
// (\n, \r, \t, \xHH, \uHHHH), so that a file name can neither split nor forge a log
// record, in the file or in the window.
std::string EscapeControlChars(std::string_view text);

// The log line for `text` logged at `moment`: local date, " ", local time, " ",
// and the text with its control characters escaped.
std::string MakeLogLine(std::time_t moment, std::string_view text);

// The log file's path: `programDir`, a separator and the log file's name.
std::string LogFilePath(std::string_view programDir);

// Appends `line` and CR LF to the file at `path` as one record, creating the file
// when missing, and the user's state directory when the file is to go there. Failures are not reported: the log file is a best-effort copy of
// the log window, and a copy run must never stop for it.
void AppendLogRecord(const std::string& path, std::string_view line);

}  // namespace ferrix
