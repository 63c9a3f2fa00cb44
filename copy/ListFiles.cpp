#include "copy/ListFiles.h"

#include <set>

#include "system/DirSearch.h"
#include "system/PathRules.h"
#include "system/Wildcard.h"

namespace ferrix {

namespace {

struct Listing {
    FileList& list;
    const std::string& mask;
    bool recurse;
    std::vector<std::string>* unreadable;
    std::set<DirIdentity> read;  // every directory read so far: links that fan out or loop end here

    void List(const std::string& dir);
    bool Read(const std::string& dir, std::vector<std::string>& subdirs, FileList& files);
};

// Reads the directory `dir` (which ends in a separator) whole: its subdirectories
// to enter and its own files. Returns false when it is not to be listed: it cannot
// be searched (then reported) or was read before.
bool Listing::Read(const std::string& dir, std::vector<std::string>& subdirs, FileList& files)
{
    DirSearch search;
    if (!search.Open(dir)) {
        if (unreadable)  // named as the user would write it: without the trailing separator
            unreadable->push_back(ExtractFileDir(dir));
        return false;
    }
    if (!read.insert(search.Identity()).second)
        return false;  // reached again through a link: listed once, where it was first reached
    list.AddDirectory(search.Identity());
    DirEntry entry;
    while (search.Next(entry)) {
        if (entry.IsDirectory()) {
            if (recurse && !entry.name.starts_with('.'))
                subdirs.emplace_back(entry.name);
        } else if (MatchesMask(entry.name, mask)) {
            files.Add({}, entry.name, entry.kind);
        }
    }
    if (search.Error() && unreadable)  // read only in part: reported like an unreadable one
        unreadable->push_back(ExtractFileDir(dir));
    return true;
}

// Lists `dir`: the complete listings of its subdirectories first, then its own files.
void Listing::List(const std::string& dir)
{
    std::vector<std::string> subdirs;
    FileList files;  // this directory's own names, added after the subtrees
    if (!Read(dir, subdirs, files))
        return;
    for (const std::string& sub : subdirs)
        List(IncludeTrailingSeparator(dir + sub));
    for (std::size_t i = 0; i < files.Count(); ++i)
        list.Add(dir, files[i], files.Kind(i));
}

}  // namespace

void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
               std::vector<std::string>* unreadable)
{
    directory = IncludeTrailingSeparator(directory);
    if (mask.empty())
        mask = "*.*";
    Listing{list, mask, recurse, unreadable, {}}.List(directory);
}

}  // namespace ferrix
