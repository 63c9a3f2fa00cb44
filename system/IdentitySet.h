// A set of 128-bit keys (a file's identity, or two hashes of a path) at 16 bytes a
// slot, open addressing: a run may write millions of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/DirSearch.h"

namespace ferrix {

class IdentitySet {
public:
    void Insert(const DirIdentity& id)
    {
        if (id == kFree) {
            holdsFree_ = true;
            return;
        }
        if ((count_ + 1) * 4 > slots_.size() * 3)
            Grow();
        DirIdentity& slot = slots_[Find(id)];
        if (slot == kFree) {
            slot = id;
            ++count_;
        }
    }
    bool Contains(const DirIdentity& id) const
    {
        if (id == kFree)
            return holdsFree_;
        return !slots_.empty() && slots_[Find(id)] == id;
    }
    std::size_t MemoryUsed() const { return slots_.capacity() * sizeof(DirIdentity); }

private:
    static constexpr DirIdentity kFree{~std::uint64_t{0}, ~std::uint64_t{0}};

    // The slot that holds `id`, or the free slot where it belongs.
    std::size_t Find(const DirIdentity& id) const
    {
        std::uint64_t h = id.inode ^ (id.device << 32 | id.device >> 32);
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9u;  // splitmix64's finish: inodes come in runs
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebu;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (h ^ (h >> 31)) & mask;; i = (i + 1) & mask)
            if (slots_[i] == id || slots_[i] == kFree)
                return i;
    }
    void Grow()
    {
        std::vector<DirIdentity> old(slots_.empty() ? 64 : slots_.size() * 2, kFree);
        old.swap(slots_);
        for (const DirIdentity& id : old)
            if (!(id == kFree))
                slots_[Find(id)] = id;
    }

    std::vector<DirIdentity> slots_;  // a power of two of them, free ones kFree
    std::size_t count_ = 0;
    bool holdsFree_ = false;  // kFree itself, which no slot can hold
};

}  // namespace ferrix
