// The memo's line store: lines kept as added across its blocks, and text positions
// (UTF-16 units, one break between lines) as a view and a screen reader count them.
#include "ui/LineStore.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ferrix {
namespace {

// Lines of every width in UTF-16 units per byte: ASCII, two-byte, three-byte and
// four-byte (surrogate pair) characters, and empty lines.
std::string LineFor(std::size_t i)
{
    static const char* const kPieces[] = {"a", "\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    std::string line = "line " + std::to_string(i) + " ";
    for (std::size_t k = 0; k < i % 23; ++k)
        line += kPieces[(i + k) % 4];
    return i % 17 == 0 ? std::string() : line;
}

TEST(LineStore, CountsUtf16Units)
{
    const struct {
        const char* utf8;
        std::size_t units;
    } table[] = {
        {"", 0},
        {"plain ascii, longer than eight", 30},
        {"\xC3\xBC\xE2\x82\xAC", 2},
        {"\xF0\x9F\x98\x80", 2},                     // a surrogate pair
        {"12345678\xF0\x9F\x98\x80" "9", 11},        // past the eight-byte fast path
    };
    for (const auto& row : table)
        EXPECT_EQ(LineStore::Utf16Length(row.utf8), row.units) << row.utf8;
}

// Enough lines to fill several blocks: every line comes back as added, and the text
// positions of lines all through them (each block's lines share its start) agree
// with the text counted out by hand.
TEST(LineStore, PositionsHoldAcrossBlocks)
{
    LineStore store;
    std::vector<std::size_t> offsets;  // where each line starts, counted by hand
    std::size_t text = 0;
    for (std::size_t i = 0; i < 12'000; ++i) {
        if (i > 0)
            ++text;  // the line break
        offsets.push_back(text);
        store.Append(LineFor(i));
        text += LineStore::Utf16Length(LineFor(i));
    }
    ASSERT_GT(store.Bytes(), 3u * 64 * 1024) << "the lines should span several blocks";
    EXPECT_EQ(store.TextLength(), text);
    EXPECT_EQ(store.LineOffset(store.Count()), text + 1);
    for (std::size_t i = 0; i < store.Count(); ++i)
        ASSERT_EQ(store.Line(i), LineFor(i)) << "line " << i;
    std::vector<std::size_t> sample;  // a few dozen lines of every block, and the last line
    for (std::size_t i = 0; i < store.Count(); i += 37)
        sample.push_back(i);
    sample.push_back(store.Count() - 1);
    for (const std::size_t i : sample) {
        ASSERT_EQ(store.LineOffset(i), offsets[i]) << "line " << i;
        ASSERT_EQ(store.LineAt(offsets[i]), i) << "the start of line " << i;
        const std::size_t end = offsets[i] + LineStore::Utf16Length(LineFor(i));
        ASSERT_EQ(store.LineAt(end), i) << "the break after line " << i << " belongs to it";
    }
    EXPECT_EQ(store.LineAt(text + 100), store.Count() - 1);
}

TEST(LineStore, EmptyAndOversizedLines)
{
    LineStore store;
    EXPECT_EQ(store.LineAt(5), 0u);
    EXPECT_EQ(store.LineOffset(0), 0u);
    const std::string huge(200 * 1024, 'x');  // wider than a block: a block of its own
    store.Append("");
    store.Append(huge);
    store.Append("after");
    EXPECT_EQ(store.Line(0), "");
    EXPECT_EQ(store.Line(1), huge);
    EXPECT_EQ(store.Line(2), "after");
    EXPECT_EQ(store.LineOffset(2), huge.size() + 2);
    EXPECT_EQ(store.LineAt(huge.size() + 2), 2u);
    EXPECT_EQ(store.TextLength(), huge.size() + 2 + 5);
}

}  // namespace
}  // namespace ferrix
