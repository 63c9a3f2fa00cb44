#include "copy/ListFiles.h"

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
    std::vector<DirIdentity> descent;  // the directories being listed, outermost first

    void List(const std::string& dir);
};

// One read of `dir` (which ends in a separator) serves both passes: subdirectories
// first, then the directory's own files, each in the search's order.
void Listing::List(const std::string& dir)
{
    DirSearch search;
    if (!search.Open(dir)) {
        if (unreadable)  // named as the user would write it: without the trailing separator
            unreadable->push_back(ExtractFileDir(dir));
        return;
    }
    const DirIdentity self = search.Identity();
    for (const DirIdentity& id : descent)
        if (id == self)
            return;  // reached again through a link: the listing must end
    descent.push_back(self);

    std::vector<std::string> subdirs;
    FileList files;  // this directory's own names, added after the subtrees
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
    for (const std::string& sub : subdirs)
        List(IncludeTrailingSeparator(dir + sub));
    for (std::size_t i = 0; i < files.Count(); ++i)
        list.Add(dir, files[i], files.Kind(i));
    descent.pop_back();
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
