#include "system/NameOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ferrix {

namespace {

// What a part of a name sorts as, lowest first, where two names part.
constexpr char kDot = '\x01';
constexpr char kNumber = '\x02';
constexpr char kText = '\x03';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Sign(int value) { return (value > 0) - (value < 0); }

// A run of digits so that the order of keys is the order of numbers: two digits for
// the count of its significant digits (99 at most), then those digits. "9" becomes
// "019", "0010" becomes "0210".
void AppendNumber(std::string_view digits, std::string& key)
{
    std::size_t at = 0;
    while (at + 1 < digits.size() && digits[at] == '0')
        ++at;
    const std::size_t count = digits[at] == '0' ? 0 : std::min<std::size_t>(digits.size() - at, 99);
    key += kNumber;
    key += static_cast<char>('0' + count / 10);
    key += static_cast<char>('0' + count % 10);
    key.append(digits.substr(at, count));
}

// A run of other characters in the locale's collation, ASCII letter case aside (in
// the C locale its bytes, so that case alone does not put every capital first).
void AppendText(std::string_view text, std::string& key)
{
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    key += kText;
    const std::size_t size = std::strxfrm(nullptr, folded.c_str(), 0);
    std::string collated(size + 1, '\0');
    std::strxfrm(collated.data(), folded.c_str(), collated.size());
    collated.resize(size);
    key += collated;
    key += '\0';  // a text that ends here sorts before a longer one
}

}  // namespace

// Dots, runs of digits and runs of other characters, each as its own part; the
// name's bytes last, for names that sort alike.
std::string NameKey(std::string_view name)
{
    std::string key;
    key.reserve(name.size() * 4 + 8);
    for (std::size_t at = 0; at < name.size();) {
        std::size_t end = at + 1;
        if (name[at] == '.') {
            key += kDot;
        } else if (IsDigit(name[at])) {
            while (end < name.size() && IsDigit(name[end]))
                ++end;
            AppendNumber(name.substr(at, end - at), key);
        } else {
            while (end < name.size() && name[end] != '.' && !IsDigit(name[end]))
                ++end;
            AppendText(name.substr(at, end - at), key);
        }
        at = end;
    }
    key += '\0';
    key.append(name);
    return key;
}

int CompareNames(std::string_view a, std::string_view b) { return Sign(NameKey(a).compare(NameKey(b))); }

}  // namespace ferrix
