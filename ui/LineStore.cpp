/*
 * Keeps a memo's lines in blocks of at least 64 KiB that are filled in order and never moved, with
 * each line's start in its block and, per block, the index and text position of its first line.
 * Append opens a new block when a line does not fit the last block's spare room, so no line spans
 * two blocks. Line, LineOffset and LineAt find a block by binary search and then scan only that
 * block's lines.
 */
#include "ui/LineStore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ferrix {

namespace {

// Big enough that its table stays small, small enough that a scan of one block
// (to find a text position) is quick and its unused tail costs little.
constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

std::size_t LineStore::Utf16Length(std::string_view utf8)
{
    // Worked count: "é" (C3 A9) gives 1 from its lead byte, and a four-byte sequence led by F0
    // gives 2.
    const auto units = [](std::string_view bytes) {
        std::size_t count = 0;
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            count += (byte & 0xC0) != 0x80;  // every sequence counts once by its lead byte...
            count += byte >= 0xF0;           // ...and one beyond the basic plane twice (a surrogate pair)
        }
        return count;
    };
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= utf8.size(); at += 8) {  // eight bytes at a time: plain ASCII is one unit each
        std::uint64_t word;
        std::memcpy(&word, utf8.data() + at, sizeof word);
        // A word with no high bit set is eight ASCII bytes; memcpy reads it without alignment
        // demands.
        count += (word & 0x8080808080808080u) == 0 ? 8 : units(utf8.substr(at, 8));
    }
    return count + units(utf8.substr(at));
}

void LineStore::Append(std::string_view line)
{
    if (line.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("a memo line is limited to 4 GiB");
    const auto size = static_cast<std::uint32_t>(line.size());
    // An empty line needs no room, so it joins the current block.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < size) {
        Block block;
        block.capacity = static_cast<std::uint32_t>(std::max(kBlockSize, line.size()));
        block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
        block.firstLine = starts_.size();
        // The text position of the block's first line is the text so far plus the break before it;
        // the very first line starts at 0.
        block.textBefore = starts_.empty() ? 0 : textLength_ + 1;
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    if (size > 0)
        std::memcpy(block.bytes.get() + block.size, line.data(), size);
    starts_.push_back(block.size);
    block.size += size;
    bytes_ += size;
    // Every line after the first adds one line break ahead of it.
    textLength_ += (starts_.size() > 1 ? 1 : 0) + Utf16Length(line);
}

std::size_t LineStore::BlockOf(std::size_t line) const
{
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                        [](std::size_t l, const Block& b) { return l < b.firstLine; });
    // The block before the first one whose firstLine exceeds `line` holds it; blocks_[0].firstLine
    // is 0, so this never underflows for a valid line.
    return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

// Where line `line` of block `block` ends in that block.
std::size_t LineStore::LineEnd(std::size_t block, std::size_t line) const
{
    // The block's size ends the line when nothing follows it in this block, either because it is
    // the last line or because the next line opens a new block.
    const bool lastOfBlock = line + 1 == starts_.size() ||
                             (block + 1 < blocks_.size() && blocks_[block + 1].firstLine == line + 1);
    return lastOfBlock ? blocks_[block].size : starts_[line + 1];
}

std::string_view LineStore::Line(std::size_t index) const
{
    const std::size_t block = BlockOf(index);
    const std::size_t start = starts_[index];
    return {blocks_[block].bytes.get() + start, LineEnd(block, index) - start};
}

std::size_t LineStore::MemoryUsed() const
{
    std::size_t used = sizeof *this + blocks_.capacity() * sizeof(Block) + starts_.capacity() * sizeof(std::uint32_t);
    for (const Block& block : blocks_)
        used += block.capacity;
    return used;
}

std::size_t LineStore::LineOffset(std::size_t index) const
{
    if (index >= starts_.size())
        return starts_.empty() ? 0 : textLength_ + 1;
    const std::size_t block = BlockOf(index);
    std::size_t offset = blocks_[block].textBefore;
    for (std::size_t line = blocks_[block].firstLine; line < index; ++line)
        offset += Utf16Length(Line(line)) + 1;
    return offset;
}

std::size_t LineStore::LineAt(std::size_t offset) const
{
    if (starts_.empty())
        return 0;
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                        [](std::size_t o, const Block& b) { return o < b.textBefore; });
    const std::size_t block = static_cast<std::size_t>(after - blocks_.begin()) - 1;
    const std::size_t end = block + 1 < blocks_.size() ? blocks_[block + 1].firstLine : starts_.size();
    std::size_t position = blocks_[block].textBefore;
    for (std::size_t line = blocks_[block].firstLine; line < end; ++line) {
        position += Utf16Length(Line(line));
        if (offset <= position)
            return line;
        ++position;  // the line break
    }
    return starts_.size() - 1;
}

}  // namespace ferrix
