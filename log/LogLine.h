// The time-stamped log line and the log file.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "system/FileSystem.h"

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
// when missing, and the user's state directory when the file is to go there. Failures
// are not reported: the log file is a best-effort copy of the log window, and a copy
// run must never stop for it.
void AppendLogRecord(const std::string& path, std::string_view line);

// The log file held open for the records of one copy run, so that a run of many
// records opens it once; each record is still one write of its own, in the system's
// hands before the run goes on.
class LogFile {
public:
    // As AppendLogRecord, through the file held since an earlier record at the same
    // path; one that could not be opened is tried again at the next record.
    void Append(const std::string& path, std::string_view line);
    void Close() { (void)file_.Close(); }  // silent like every log-file failure

private:
    AppendOnlyFile file_;
    std::string record_;  // the record being written, kept for its room
};

// Lends a LogFile to `slot` for as long as it lives (a copy run), closed at the end;
// the slot then holds what it held before (a run started inside another's wait).
class HeldLogFile {
public:
    explicit HeldLogFile(LogFile*& slot) : slot_(slot), previous_(slot) { slot_ = &file_; }
    ~HeldLogFile() { Close(); }
    HeldLogFile(const HeldLogFile&) = delete;
    HeldLogFile& operator=(const HeldLogFile&) = delete;
    // Closes the file and gives the slot back before the end of the scope.
    void Close()
    {
        slot_ = previous_;
        file_.Close();
    }

private:
    LogFile file_;
    LogFile*& slot_;
    LogFile* const previous_;
};

}  // namespace ferrix
