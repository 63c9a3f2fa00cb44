#include "ui/Memo.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "system/Utf8.h"

namespace ferrix {

namespace {

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        unsigned code;
        const std::size_t length = Utf8SequenceLength(text, code);
        out.append(length ? text.substr(0, length) : std::string_view("\xEF\xBF\xBD"));
        text.remove_prefix(length ? length : 1);
    }
    return out;
}

// Whether `text` is ASCII without a line break. Eight bytes at a time: a hidden log
// gets a line for every skipped file.
bool IsPlainAscii(std::string_view text)
{
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + sizeof high <= text.size(); at += sizeof high) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        high |= word;
    }
    for (; at < text.size(); ++at)
        high |= static_cast<unsigned char>(text[at]);
    return (high & 0x8080808080808080u) == 0 && !std::memchr(text.data(), '\n', text.size()) &&
           !std::memchr(text.data(), '\r', text.size());
}

}  // namespace

void TMemo::AddLine(std::string_view line)
{
    if (IsPlainAscii(line)) {  // what the log nearly always adds: stored as it is
        lines_->Append(line);
    } else {
        const std::string valid = ValidUtf8(line);
        std::string_view rest = valid;
        for (;;) {
            const std::size_t end = rest.find('\n');
            std::string_view piece = rest.substr(0, end);
            if (end != std::string_view::npos && piece.ends_with('\r'))
                piece.remove_suffix(1);  // CR LF ends a line as LF does
            lines_->Append(piece);
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    LinesAdded();
}

int TMemo::LineCount() const { return static_cast<int>(lines_->Count()); }

std::string TMemo::Line(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= lines_->Count())
        return {};
    return std::string(lines_->Line(static_cast<std::size_t>(index)));
}

}  // namespace ferrix
