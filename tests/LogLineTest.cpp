#include <gtest/gtest.h>

#include "TempTree.h"
#include "log/LogLine.h"
#include "system/TextEncoding.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(LogLine, AnEmptyTextEndsWithTheSpaceAfterTheTime)
{
    const std::time_t moment = 1265205909;
    const std::string empty = MakeLogLine(moment, "");
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ(empty.back(), ' ');
    EXPECT_EQ(MakeLogLine(moment, "12 of 15 files copied."), empty + "12 of 15 files copied.");
}

TEST(LogLine, ControlCharactersAreEscaped)
{
    struct Case {
        const char* text;
        const char* escaped;
    } const cases[] = {
        {"plain text", "plain text"},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"esc\x1b[31m", "esc\\x1B[31m"},
        {"del\x7f", "del\\x7F"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8, or two ANSI characters
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

// A character that ends a line anywhere it is shown is escaped too, so that one
// record stays one line in the log window.
TEST(LogLine, LineAndParagraphSeparatorsAreEscaped)
{
    struct Case {
        const char* text;
        const char* escaped;
    } const cases[] = {
        {"a\xe2\x80\xa8" "b", "a\\u2028b"},  // line separator
        {"a\xe2\x80\xa9" "b", "a\\u2029b"},  // paragraph separator
        {"a\xc2\x85" "b", "a\\u0085b"},       // next line, a C1 control
        {"a\xc2\x9f\xc2\xa0" "b", "a\\u009F\xc2\xa0" "b"},  // the last C1 control; a no-break space stays
        {"\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},  // the neighbours stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

// The escape of one byte standing alone, written out here independently of the code.
std::string EscapedByte(unsigned char c, bool utf8)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
    }
    if (c < 0x20 || c == 0x7F || (utf8 && c >= 0x80))  // a lone byte from 0x80 up is no UTF-8
        return std::string("\\x") + kHex[c >> 4] + kHex[c & 0xF];
    return std::string(1, static_cast<char>(c));
}

// Every byte value, alone and at every place of a text long enough for two words of
// the eight-byte scan and a tail, so that the scan, its tail and the escaping agree.
TEST(LogLine, EveryByteIsEscapedAloneAndAtEveryPlace)
{
    const bool utf8 = NativeTextIsUtf8();
    constexpr std::size_t kLength = 19;
    for (unsigned value = 0; value <= 0xFF; ++value) {
        const auto c = static_cast<unsigned char>(value);
        ASSERT_EQ(EscapeControlChars(std::string(1, static_cast<char>(c))), EscapedByte(c, utf8)) << value;
        for (std::size_t at = 0; at < kLength; ++at) {
            std::string text(kLength, 'a');
            text[at] = static_cast<char>(c);
            const std::string expected = std::string(at, 'a') + EscapedByte(c, utf8) + std::string(kLength - 1 - at, 'a');
            ASSERT_EQ(EscapeControlChars(text), expected) << "byte " << value << " at " << at;
        }
    }
}

TEST(LogLine, RecordsAreAppendedWithCrLf)
{
    TempDir tmp;
    const std::string path = LogFilePath(tmp.Path());
    AppendLogRecord(path, "first");
    EXPECT_EQ(ReadFile(path), "first\r\n");
    AppendLogRecord(path, "second");
    EXPECT_EQ(ReadFile(path), "first\r\nsecond\r\n");
}

TEST(LogLine, UnwritableLogPathsFailSilently)
{
    TempDir tmp;
    test::MakeDirs(tmp / "Ferrix-log.txt");
    AppendLogRecord(tmp / "Ferrix-log.txt", "into a directory");
    AppendLogRecord(tmp / "missing/dir/log", "below a missing directory");
    EXPECT_EQ(test::TreeListing(tmp.Path()), std::vector<std::string>{"Ferrix-log.txt/"});
}

}  // namespace
}  // namespace ferrix
