#include "copy/ListFiles.h"

#include <optional>
#include <set>

#include "system/DirSearch.h"
#include "system/FullPath.h"
#include "system/PathRules.h"
#include "system/Wildcard.h"

namespace ferrix {

namespace {

// Entries read or listed between two calls of the pause hook: few enough that a slow
// directory still pauses often, many enough that the hook costs nothing.
constexpr unsigned kEntriesPerPause = 64;

struct Listing {
    FileList& list;
    const std::string& mask;
    bool recurse;
    std::vector<std::string>* unreadable;
    std::string sourcePath;                // the source resolved, ending in a separator; empty if unknown
    std::optional<DirIdentity> excluded;   // the target, never read
    std::string excludedPath;              // the target resolved, ending in a separator; empty if none
    std::set<DirIdentity> read;  // every directory read so far: links that fan out or loop end here
    const std::function<void()>& pause;
    unsigned sincePause = 0;

    void List(const std::string& dir);
    void Counted();
    bool Read(const std::string& dir, std::vector<std::string>& subdirs, FileList& files);
    bool EntersLink(const std::string& link) const;
};

// Whether a path below the source (`below`, levels split by either separator) passes
// a level that the walk does not enter: one whose name begins with ".".
bool PassesDotLevel(std::string_view below)
{
    while (!below.empty()) {
        if (below.front() == '.')
            return true;
        const std::size_t separator = below.find_first_of("/\\");
        below = separator == std::string_view::npos ? std::string_view() : below.substr(separator + 1);
    }
    return false;
}

// Whether the walk is to enter the directory that the link `link` leads to: not when
// it is the excluded directory or below it, nor when the walk reads it at its own
// place below the source (then it is copied there, not at the link's place). One
// resolution per link to a directory; links are rare.
bool Listing::EntersLink(const std::string& link) const
{
    const std::string resolved = ResolvedPath(link);
    if (resolved.empty() || sourcePath.empty())
        return true;  // leads nowhere now, or the source's own place is unknown: opened as any
    const std::string path = IncludeTrailingSeparator(resolved);
    if (!excludedPath.empty() && path.starts_with(excludedPath))
        return false;
    if (!path.starts_with(sourcePath))
        return true;  // outside the source
    return PassesDotLevel(std::string_view(path).substr(sourcePath.size()));
}

// Counts an entry read or listed; calls the pause hook after every few.
void Listing::Counted()
{
    if (++sincePause == kEntriesPerPause) {
        sincePause = 0;
        if (pause)
            pause();
    }
}

// Reads the directory `dir` (which ends in a separator) whole: its subdirectories
// to enter and its own files. Returns false when it is not to be listed: it cannot
// be searched (then reported), is the excluded directory or was read before.
bool Listing::Read(const std::string& dir, std::vector<std::string>& subdirs, FileList& files)
{
    DirSearch search;
    Counted();
    if (!search.Open(dir)) {
        if (unreadable)  // named as the user would write it: without the trailing separator
            unreadable->push_back(ExtractFileDir(dir));
        return false;
    }
    if (excluded && search.Identity() == *excluded)
        return false;  // the target, however reached: what the run writes is no source
    if (!read.insert(search.Identity()).second)
        return false;  // reached again through a link: listed once, where it was first reached
    list.AddDirectory(search.Identity());
    DirEntry entry;
    while (search.Next(entry)) {
        Counted();
        if (entry.IsDirectory()) {
            if (recurse && !entry.name.starts_with('.') && (!entry.link || EntersLink(dir + std::string(entry.name))))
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
    for (std::size_t i = 0; i < files.Count(); ++i) {
        list.Add(dir, files[i], files.Kind(i));
        Counted();
    }
}

// The identity of the directory `dir`, when it can be searched.
std::optional<DirIdentity> IdentityOf(const std::string& dir)
{
    DirSearch search;
    if (!search.Open(dir))
        return std::nullopt;
    return search.Identity();
}

}  // namespace

void ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
               std::vector<std::string>* unreadable, const std::string& excluded, const std::function<void()>& pause)
{
    directory = IncludeTrailingSeparator(directory);
    if (mask.empty())
        mask = "*.*";
    Listing listing{list, mask, recurse, unreadable, {}, {}, {}, {}, pause};
    if (recurse) {  // only a walk below the directory can meet a link or the excluded directory
        listing.sourcePath = IncludeTrailingSeparator(ResolvedPath(directory));
        if (!excluded.empty()) {
            listing.excluded = IdentityOf(excluded);
            if (listing.excluded == IdentityOf(directory))
                listing.excluded.reset();  // the source itself: the copy refuses that, file by file
            else if (listing.excluded)
                listing.excludedPath = IncludeTrailingSeparator(ResolvedPath(excluded));
        }
    }
    listing.List(directory);
}

}  // namespace ferrix
