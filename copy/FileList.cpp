/*
 * Packs every path into one shared buffer, dir then name with no separator added, and keeps per
 * entry only its end offset and kind; an entry starts where the previous one ends.
 */
#include "copy/FileList.h"

namespace ferrix {

void FileList::Add(std::string_view dir, std::string_view name, EntryKind kind)
{
    bytes_.append(dir);
    bytes_.append(name);
    entries_.push_back({bytes_.size(), static_cast<std::uint64_t>(kind)});
}

std::string_view FileList::operator[](std::size_t index) const
{
    // With ends 5 and 12, entry 1 spans bytes 5 to 11.
    const std::size_t begin = index == 0 ? 0 : entries_[index - 1].end;
    return std::string_view(bytes_).substr(begin, entries_[index].end - begin);
}

void FileList::Compact()
{
    bytes_.shrink_to_fit();
    entries_.shrink_to_fit();
    dirs_.shrink_to_fit();
}

std::size_t FileList::MemoryUsed() const
{
    return bytes_.capacity() + entries_.capacity() * sizeof(Entry) + dirs_.capacity() * sizeof(DirIdentity);
}

}  // namespace ferrix
