// The copy run's list of source files: ordered as appended, duplicates allowed,
// access by 0-based index; beside them, the directories they were listed from. Paths are packed into one buffer (a path's bytes plus
// a few bytes of bookkeeping each), since a run may list millions of files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/DirSearch.h"

namespace ferrix {

class FileList {
public:
    // Appends `dir` followed by `name`, listed as `kind`.
    void Add(std::string_view dir, std::string_view name, EntryKind kind = EntryKind::Regular);
    std::size_t Count() const { return entries_.size(); }
    std::string_view operator[](std::size_t index) const;
    EntryKind Kind(std::size_t index) const { return static_cast<EntryKind>(entries_[index].kind); }
    // Records that the directory `dir` was read for this list.
    void AddDirectory(const DirIdentity& dir) { dirs_.push_back(dir); }
    // The directories read for this list, in the order they were read.
    const std::vector<DirIdentity>& Directories() const { return dirs_; }
    // Gives back the room that growing left unused.
    void Compact();
    // Bytes the list holds on the heap.
    std::size_t MemoryUsed() const;

private:
    struct Entry {
        std::uint64_t end : 56;  // one past the path's last byte in bytes_
        std::uint64_t kind : 8;
    };
    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<DirIdentity> dirs_;
};

}  // namespace ferrix
