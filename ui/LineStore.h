// The lines of a memo, kept compactly for any number of them: their UTF-8 bytes in
// blocks filled one after another and never moved, and for each line where it
// starts in its block. Appending copies the line once; nothing is laid out, so a
// view draws the lines it shows straight from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ferrix {

class LineStore {
public:
    // Adds `line` (valid UTF-8, without a line break) as the new last line.
    void Append(std::string_view line);

    std::size_t Count() const { return starts_.size(); }
    // The bytes of line `index` (< Count()); valid until the store is destroyed.
    std::string_view Line(std::size_t index) const;
    // The bytes of all lines together.
    std::size_t Bytes() const { return bytes_; }
    // The memory the store holds: its blocks and its tables.
    std::size_t MemoryUsed() const;

    // Positions in the text a view shows and a screen reader reads: every line, one
    // line break between two lines, counted in UTF-16 code units (what both Qt and
    // Windows index their strings by).
    std::size_t TextLength() const { return textLength_; }
    // Where line `index` (<= Count()) starts in the text; Count() gives TextLength() + 1.
    std::size_t LineOffset(std::size_t index) const;
    // The line that holds the text position `offset`: a line's break belongs to it.
    // The last line for any offset past the end; 0 when there is no line.
    std::size_t LineAt(std::size_t offset) const;

    // The UTF-16 code units that the UTF-8 text `utf8` (valid) takes.
    static std::size_t Utf16Length(std::string_view utf8);

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
        std::size_t firstLine = 0;   // the index of its first line
        std::size_t textBefore = 0;  // the text position of its first line
    };
    std::size_t BlockOf(std::size_t line) const;
    std::size_t LineEnd(std::size_t block, std::size_t line) const;

    std::vector<Block> blocks_;
    std::vector<std::uint32_t> starts_;  // per line: where it starts in its block
    std::size_t bytes_ = 0;
    std::size_t textLength_ = 0;
};

}  // namespace ferrix
