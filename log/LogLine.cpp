#include "log/LogLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "system/FileSystem.h"
#include "system/LocalTime.h"
#include "system/LogLocation.h"
#include "system/PathRules.h"
#include "system/TextEncoding.h"
#include "system/Utf8.h"

namespace ferrix {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The one rule for single bytes: these are always escaped (0x80 and up only as part
// of a character, which the caller decides by the system's text encoding).
constexpr bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendHexEscape(std::string& out, unsigned char c)
{
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// Characters beyond ASCII that end a line where text is shown: the C1 controls
// (NEL among them) and the line and paragraph separators.
bool BreaksALine(unsigned code) { return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029; }

void AppendCodeEscape(std::string& out, unsigned code)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(code >> shift) & 0xF];
}

// Whether `text` has nothing to escape: no byte IsControl, and none from 0x80 up
// where the system's text is UTF-8. Eight bytes at a time (the same rule, bit-parallel):
// a copy run asks it for every file it logs.
bool NothingToEscape(std::string_view text, bool utf8)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::uint64_t found = 0;
    std::size_t at = 0;
    for (; at + sizeof found <= text.size(); at += sizeof found) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t del = word ^ (kOnes * 0x7F);
        found |= ((word - kOnes * 0x20) & ~word & kHighs)  // a byte below 0x20 (exact for "any")
                 | ((del - kOnes) & ~del & kHighs)          // a 0x7F
                 | (utf8 ? word & kHighs : 0);              // a byte that may not be UTF-8
    }
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        found |= IsControl(c) || (utf8 && c >= 0x80);
    }
    return found == 0;
}

// Appends `text` to `out` escaped as EscapeControlChars says.
void AppendEscaped(std::string& out, std::string_view text)
{
    // In an ANSI code page every byte from 0x80 up is (part of) a character.
    const bool utf8 = NativeTextIsUtf8();
    if (NothingToEscape(text, utf8)) {
        out.append(text);
        return;
    }
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        unsigned code = c;
        const std::size_t length = utf8 ? Utf8SequenceLength(text, code) : 1;
        if (length > 1 && BreaksALine(code)) {
            AppendCodeEscape(out, code);
        } else if (length > 1) {
            out.append(text.substr(0, length));
        } else if (length == 1 && !IsControl(c)) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            AppendHexEscape(out, c);
        }
        text.remove_prefix(length > 1 ? length : 1);
    }
}

}  // namespace

std::string EscapeControlChars(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

std::string MakeLogLine(std::time_t moment, std::string_view text)
{
    const std::string stamp = LocalDateTimeText(moment);
    std::string line;
    line.reserve(stamp.size() + 1 + text.size());
    line.append(stamp);
    line += ' ';
    AppendEscaped(line, text);
    return line;
}

std::string LogFilePath(std::string_view programDir)
{
    std::string path(programDir);
    path += NativePaths.separator;
    path += kLogFileName;
    return path;
}

namespace {

// Whether the folder of the file `path` may be the user's state directory, whose last
// level is always named Ferrix (in one case or another): any other folder (the
// program's own, nearly always) is told apart without building that directory's
// name from the environment for every record.
bool MayBeInStateDir(std::string_view path)
{
    std::string_view dir = path.substr(0, path.find_last_of(NativePaths.separator) + 1);
    while (!dir.empty() && dir.back() == NativePaths.separator)
        dir.remove_suffix(1);
    const std::string_view name = dir.substr(dir.find_last_of(NativePaths.separator) + 1);
    constexpr std::string_view kFolder = "ferrix";
    return name.size() == kFolder.size() &&
           std::equal(name.begin(), name.end(), kFolder.begin(), [](char a, char b) { return (a | 0x20) == b; });
}

}  // namespace

namespace {

// Whether the log file at `path` may go where it is: false when it is to go into the
// user's state directory and that cannot be made ready (checked before each open).
bool LogFolderReady(const std::string& path)
{
    if (!MayBeInStateDir(path))
        return true;
    const std::string dir = ExtractFileDir(path);
    return dir != UserStateDir() || MakeUserStateDir(dir);
}

void MakeRecord(std::string& record, std::string_view line)
{
    record.assign(line);
    record += "\r\n";
}

}  // namespace

void AppendLogRecord(const std::string& path, std::string_view line)
{
    if (!LogFolderReady(path))
        return;  // silent like any other log-file failure
    std::string record;
    MakeRecord(record, line);
    (void)AppendToFile(path, record);  // silent by design: see the header
}

void LogFile::Append(const std::string& path, std::string_view line)
{
    if (!file_.IsOpen() || file_.Path() != path)
        if (!LogFolderReady(path) || !file_.Open(path))
            return;  // silent like any other log-file failure
    MakeRecord(record_, line);
    (void)file_.Append(record_);  // silent by design: see the header
}

}  // namespace ferrix
