#include "ui/Memo.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ferrix {

namespace {

// Length of the valid UTF-8 sequence at the start of `s` (not empty), or 0.
std::size_t SequenceLength(std::string_view s)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned min;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, min = 0x10000;
    else
        return 0;
    if (s.size() < length)
        return 0;
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0 : length;
}

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        const std::size_t length = SequenceLength(text);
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
