#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>

#include "TempTree.h"
#include "copy/ListFiles.h"
#include "system/FileCopy.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

namespace ferrix {
namespace test {
std::vector<std::wstring> FlushedFiles();  // the test program's shim
}  // namespace test
namespace {

using test::ReadFile;
using test::TempDir;
using test::TreeListing;
using test::WriteFile;

std::string DriveOf(const std::string& path) { return path.substr(0, 2); }

// Under Wine the temporary directory is on C: (the prefix) and the program on Z:
// (the Unix root): copies go both ways, replacing and refusing on each drive.
TEST(FileCopyWindows, CopiesBetweenDrives)
{
    TempDir onC;
    TempDir onZ(ExtractFileDir(ProgramFileName()));
    if (DriveOf(onC.Path()) == DriveOf(onZ.Path()))
        GTEST_SKIP() << "the program and the temporary directory share drive " << DriveOf(onC.Path());
    ASSERT_EQ(onC.Path()[1], ':');
    ASSERT_EQ(onZ.Path()[1], ':');
    WriteFile(onC / "a.txt", "from C");
    WriteFile(onZ / "b.txt", "from Z");
    WriteFile(onZ / "out/a.txt", "old");

    FileCopier toZ(onZ.Path());
    EXPECT_EQ(toZ.Copy(onC / "a.txt", "out\\a.txt", false), EEXIST);
    EXPECT_EQ(ReadFile(onZ / "out/a.txt"), "old");
    EXPECT_EQ(toZ.Copy(onC / "a.txt", "out\\a.txt", true), 0);
    FileCopier toC(onC.Path());
    EXPECT_EQ(toC.Copy(onZ / "b.txt", "in\\deep\\b.txt", true), 0);
    EXPECT_EQ(ReadFile(onZ / "out/a.txt"), "from C");
    EXPECT_EQ(ReadFile(onC / "in/deep/b.txt"), "from Z");
    EXPECT_EQ(TreeListing(onZ / "out"), std::vector<std::string>{"a.txt"}) << "no temporary left";
    EXPECT_EQ(TreeListing(onC / "in"), (std::vector<std::string>{"deep/", "deep/b.txt"}));
}

// "Ready" means on disk for every user: each copy is flushed through its own handle
// (the whole volume could be flushed only by an administrator) while it still has its
// temporary name, so that no name ever leads to a copy not yet on disk.
TEST(FileCopyWindows, EachCopyIsFlushedBeforeItIsNamed)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "a");
    WriteFile(tmp / "src/r", "read-only", 0444);
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    const std::size_t before = test::FlushedFiles().size();
    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    ASSERT_EQ(copier.Copy(tmp / "src/r", "sub\\r", true), 0);
    const std::vector<std::wstring> flushed = test::FlushedFiles();
    ASSERT_EQ(flushed.size(), before + 2);
    for (std::size_t i = before; i < flushed.size(); ++i)
        EXPECT_NE(flushed[i].find(L"\\.ferrix-"), std::wstring::npos) << "flushed under its temporary name";
    EXPECT_NE(GetFileAttributesA((tmp / "dst/sub/r").c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "read-only again";
    EXPECT_EQ(ReadFile(tmp / "dst/sub/r"), "read-only");
    EXPECT_EQ(copier.Flush(), 0);
}

// A run cut short (a crash, a power cut) leaves its temporary behind: the next run
// into that folder removes those of processes that are gone, and nothing else.
TEST(FileCopyWindows, TemporariesOfEndedRunsAreRemoved)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "a");
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    const std::string self = std::to_string(GetCurrentProcessId());
    const std::string started =
        std::to_string((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
    const std::vector<std::string> stale = {".ferrix-4294967292-1-1.tmp",     // no such process
                                            ".ferrix-" + self + "-1-2.tmp"};  // an earlier process with our id
    const std::vector<std::string> kept = {".ferrix-" + self + "-" + started + "-999.tmp",  // a live run's
                                           ".ferrix-x.tmp", "ferrix-4294967292-1-1.tmp", "keep.tmp"};
    for (const std::string& name : stale)
        WriteFile(tmp / ("dst/" + name), "stale", 0444);
    for (const std::string& name : kept)
        WriteFile(tmp / ("dst/" + name), "other");
    test::MakeDirs(tmp / "dst/.ferrix-4294967292-1-3.tmp");  // a folder: never ours
    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".ferrix-4294967292-1-3.tmp/", "a"});
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed = TreeListing(tmp / "dst");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

// Windows names one file in many ways: a hard link, another letter case.
TEST(FileCopyWindows, RefusesTheSameFileByOtherNames)
{
    TempDir tmp;
    WriteFile(tmp / "src/a.txt", "source");
    ASSERT_TRUE(CreateHardLinkA((tmp / "src/hardlink.txt").c_str(), (tmp / "src/a.txt").c_str(), nullptr));

    FileCopier copier(tmp / "src");
    EXPECT_EQ(copier.Copy(tmp / "src/a.txt", "hardlink.txt", true), EINVAL);
    FileCopier otherCase(tmp / "SRC");
    EXPECT_EQ(otherCase.Copy(tmp / "src/a.txt", "A.TXT", true), EINVAL);
    EXPECT_EQ(ReadFile(tmp / "src/a.txt"), "source");
    EXPECT_EQ(TreeListing(tmp / "src"), (std::vector<std::string>{"a.txt", "hardlink.txt"}));
}

// A folder holding "dst", whose folder link "conf" leads to the folder "elsewhere"
// beside it, which holds the file "x" ("precious"): given by ctest under Wine (a
// Unix link, which Wine shows as a reparse point without a tag), else made in
// `tmp`. Empty when no link can be made here.
std::string LinkedTarget(const TempDir& tmp)
{
    const char* given = std::getenv("FERRIX_LINKED_TARGET");
    if (given && *given)
        return given;
    WriteFile(tmp / "elsewhere/x", "precious");
    test::MakeDirs(tmp / "dst");
    CreateSymbolicLinkA((tmp / "dst/conf").c_str(), (tmp / "elsewhere").c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesA((tmp / "dst/conf").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tmp.Path() : "";
}

// Source names that differ only in case are one name on Windows: the second copied
// to it fails, whether it would replace or not, and the run's first copy stays. Only
// a Unix folder seen through Wine holds such a pair (a CTest step makes one).
TEST(FileCopyWindows, TheSecondOfTwoNamesForOneFileDoesNotReplaceTheFirst)
{
    const char* pair = std::getenv("FERRIX_CASE_PAIR");
    if (!pair || !*pair)
        GTEST_SKIP() << "no folder holds two names that differ only in case";
    TempDir tmp;
    for (const bool replace : {false, true}) {
        const std::string dst = tmp / (replace ? "replace" : "keep");
        test::MakeDirs(dst);
        FileCopier copier(dst);
        ASSERT_EQ(copier.Copy(test::Join(pair, "A"), "A", replace), 0);
        EXPECT_FALSE(copier.TargetFileExists("a")) << "a file of this run is no existing file";
        EXPECT_EQ(copier.Copy(test::Join(pair, "a"), "a", replace), EEXIST) << replace;
        EXPECT_EQ(ReadFile(test::Join(dst, "A")), "upper");
    }
}

// A folder link (or junction) where a folder below the target is needed is refused;
// nothing outside the target changes, not even by a folder made through the link.
TEST(FileCopyWindows, LinksBelowTheTargetAreRefused)
{
    TempDir tmp;
    const std::string linked = LinkedTarget(tmp);
    if (linked.empty())
        GTEST_SKIP() << "no folder link can be made here";
    WriteFile(tmp / "src/x", "new");
    FileCopier copier(test::Join(linked, "dst"));
    EXPECT_EQ(copier.Copy(tmp / "src/x", "conf\\x", true), ELOOP);
    EXPECT_EQ(copier.Copy(tmp / "src/x", "conf\\new\\x", true), ELOOP);
    EXPECT_FALSE(copier.TargetFileExists("conf\\x")) << "not looked for through the link";
    EXPECT_EQ(copier.Copy(tmp / "src/x", "real\\x", true), 0);
    EXPECT_EQ(ReadFile(test::Join(linked, "elsewhere/x")), "precious");
    EXPECT_EQ(TreeListing(test::Join(linked, "elsewhere")), std::vector<std::string>{"x"});
    EXPECT_EQ(ReadFile(test::Join(linked, "dst/real/x")), "new");
}

// A copy keeps the read-only attribute, so the copy itself is then refused as a
// target by the next run.
TEST(FileCopyWindows, ReadOnlySourceGivesAReadOnlyCopy)
{
    TempDir tmp;
    WriteFile(tmp / "src/r.txt", "first", 0444);
    test::MakeDirs(tmp / "dst");
    {
        FileCopier copier(tmp / "dst");
        ASSERT_EQ(copier.Copy(tmp / "src/r.txt", "r.txt", true), 0);
    }
    EXPECT_NE(GetFileAttributesA((tmp / "dst/r.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    test::SetMode(tmp / "src/r.txt", 0644);
    WriteFile(tmp / "src/r.txt", "second");
    FileCopier nextRun(tmp / "dst");
    EXPECT_EQ(nextRun.Copy(tmp / "src/r.txt", "r.txt", true), EACCES);
    EXPECT_EQ(ReadFile(tmp / "dst/r.txt"), "first");
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"r.txt"});
}

// A large file copies whole through the system's copy that reports its progress, the
// pause hook called as it goes: on Windows after each piece, under Wine (whose copy
// reports nothing) not at all.
TEST(FileCopyWindows, LargeFilesCallThePauseHookAsTheyCopy)
{
    TempDir tmp;
    std::string content(24 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
    WriteFile(tmp / "src/large.bin", content);
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    int pauses = 0;
    copier.SetPauseHook([&] { ++pauses; });
    ASSERT_EQ(copier.Copy(tmp / "src/large.bin", "large.bin", true), 0);
    EXPECT_TRUE(ReadFile(tmp / "dst/large.bin") == content) << "the copy differs";
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"large.bin"});
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!underWine)
        EXPECT_GE(pauses, 2);
}

// A source that another program holds open exclusively cannot be read: the copy
// fails, the old target stays, and no temporary is left behind.
TEST(FileCopyWindows, LockedSourceFailsAndKeepsTheOldTarget)
{
    TempDir tmp;
    WriteFile(tmp / "src/locked.txt", "new");
    WriteFile(tmp / "dst/locked.txt", "old");
    const HANDLE lock = CreateFileA((tmp / "src/locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    FileCopier copier(tmp / "dst");
    const int error = copier.Copy(tmp / "src/locked.txt", "locked.txt", true);
    CloseHandle(lock);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(ReadFile(tmp / "dst/locked.txt"), "old");
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"locked.txt"});
    EXPECT_EQ(copier.Copy(tmp / "src/locked.txt", "locked.txt", true), 0) << "once released";
    EXPECT_EQ(ReadFile(tmp / "dst/locked.txt"), "new");
}

// The test program refuses a plain path of 260 characters or more, as Windows does
// without its long-path policy (Wine has no such limit): a tree deeper than that is
// listed, copied, found and replaced all the same, its paths kept in the plain form.
TEST(FileCopyWindows, TreesDeeperThan260CharactersAreListedAndCopied)
{
    TempDir tmp;
    const std::string level(100, 'd');
    const std::string deep = level + "\\" + level + "\\" + level + "\\f.txt";
    WriteFile(tmp / ("src\\" + deep), "deep");
    test::MakeDirs(tmp / "dst");
    FileList list;
    std::vector<std::string> unreadable;
    ListFiles(list, tmp / "src", "*.*", true, &unreadable);
    EXPECT_TRUE(unreadable.empty()) << unreadable.front();
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], tmp / ("src\\" + deep));

    EXPECT_EQ(FileCopier(tmp / "dst").Copy(list[0], deep, false, list.Kind(0)), 0);
    FileCopier copier(tmp / "dst");  // a later run, which finds the file and may replace it
    EXPECT_TRUE(copier.TargetFileExists(deep));
    EXPECT_EQ(copier.Copy(list[0], deep, false), EEXIST);
    WriteFile(tmp / ("src\\" + deep), "deeper");
    EXPECT_EQ(copier.Copy(list[0], deep, true), 0);
    EXPECT_EQ(ReadFile(tmp / ("dst\\" + deep)), "deeper");
    const int flushed = copier.Flush();
    EXPECT_TRUE(flushed == 0 || flushed == ENOTSUP) << flushed;
}

// Names Windows reserves are never made, as a file or a folder (made through the
// extended form, Explorer could not delete them); a folder above a refused file
// is made as for any file that cannot be copied.
TEST(FileCopyWindows, NamesWindowsReservesAreRefused)
{
    TempDir tmp;
    WriteFile(tmp / "src/ok.txt", "ok");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    for (const char* relative : {"CON", "aux.txt", "trail.", "space ", "sub\\nul", "COM1\\x.txt", "dir.\\x.txt",
                                 "a:b", "sub\\Lpt3.log"})
        EXPECT_EQ(copier.Copy(tmp / "src/ok.txt", relative, true), EINVAL) << relative;
    EXPECT_EQ(TreeListing(tmp / "dst"), std::vector<std::string>{"sub/"});
}

// A Linux file may hold a backslash in its name, which Wine lists as it is (ctest
// makes "back\slash.txt" in the folder FERRIX_ODD_NAMES): its copy is refused, and
// leaves no folder "back" behind.
TEST(FileCopyWindows, ANameHoldingABackslashIsRefusedWithoutAStrayFolder)
{
    const char* odd = std::getenv("FERRIX_ODD_NAMES");
    if (!odd || !*odd)
        GTEST_SKIP() << "no folder with a backslash name given in FERRIX_ODD_NAMES";
    TempDir tmp;
    FileList list;
    ListFiles(list, odd, "*.*", true, nullptr);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_TRUE(std::string(list[0]).ends_with("\\back\\slash.txt")) << list[0];
    EXPECT_EQ(list.Kind(0), EntryKind::Special);
    FileCopier copier(tmp.Path());
    EXPECT_EQ(copier.Copy(list[0], "back\\slash.txt", true, list.Kind(0)), EINVAL);
    EXPECT_TRUE(TreeListing(tmp.Path()).empty());
}

// The SID of the user running the tests, or of everyone.
std::vector<BYTE> Sid(bool everyone)
{
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (everyone) {
        EXPECT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, sid.data(), &size));
        return sid;
    }
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<BYTE> user(256);
    DWORD needed = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &needed));
    CloseHandle(token);
    const PSID own = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    EXPECT_TRUE(CopySid(static_cast<DWORD>(sid.size()), sid.data(), own));
    return sid;
}

struct Grant {
    bool everyone;
    DWORD rights;
};

// Gives `path` a protected access list of `grants` alone; false where the file
// system keeps no access list (Wine's, on some Linux file systems).
bool SetAccessList(const std::string& path, const std::vector<Grant>& grants)
{
    std::vector<std::vector<BYTE>> sids;
    std::vector<EXPLICIT_ACCESSW> entries;
    for (const Grant& grant : grants) {
        sids.push_back(Sid(grant.everyone));
        EXPLICIT_ACCESSW entry{};
        entry.grfAccessPermissions = grant.rights;
        entry.grfAccessMode = GRANT_ACCESS;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids.back().data());
        entries.push_back(entry);
    }
    PACL acl = nullptr;
    if (SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(), nullptr, &acl) != ERROR_SUCCESS)
        return false;
    std::wstring wide(path.begin(), path.end());
    const DWORD error = SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, acl, nullptr);
    LocalFree(acl);
    return error == ERROR_SUCCESS;
}

// The grants of the access list of `path`, in order.
std::vector<std::pair<bool, DWORD>> AccessListOf(const std::string& path)
{
    std::wstring wide(path.begin(), path.end());
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<std::pair<bool, DWORD>> grants;
    if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return grants;
    std::vector<BYTE> everyone = Sid(true);
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (GetAce(acl, i, &entry) && static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
            grants.emplace_back(EqualSid(&ace->SidStart, everyone.data()), ace->Mask);
        }
    }
    LocalFree(descriptor);
    return grants;
}

// A replaced file keeps its hidden attribute, and its access list where that lets
// no one read who could not read the source (kept: the owner alone, reading only);
// where it would open the copy to more readers (everyone), the copy takes the
// folder's inherited list as a new file does. Wine keeps no access list of its own
// (it shows one made of the Unix permission bits): there only the attribute is seen.
TEST(FileCopyWindows, ReplacingKeepsWhatTheOldFileWasWhereItLetsNoMoreRead)
{
    TempDir tmp;
    WriteFile(tmp / "src/a", "new a");
    WriteFile(tmp / "src/b", "new b");
    WriteFile(tmp / "dst/a", "old a");
    WriteFile(tmp / "dst/b", "old b");
    const std::vector<Grant> ownerOnly = {{false, FILE_ALL_ACCESS}};
    ASSERT_TRUE(SetAccessList(tmp / "src/a", ownerOnly));
    ASSERT_TRUE(SetAccessList(tmp / "src/b", ownerOnly));
    ASSERT_TRUE(SetAccessList(tmp / "dst/a", {{false, FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE}}));
    ASSERT_TRUE(SetAccessList(tmp / "dst/b", {{false, FILE_ALL_ACCESS}, {true, FILE_GENERIC_READ}}));
    ASSERT_TRUE(SetFileAttributesA((tmp / "dst/a").c_str(), FILE_ATTRIBUTE_HIDDEN));
    const auto keptList = AccessListOf(tmp / "dst/a");
    const bool listsKept = keptList != AccessListOf(tmp / "dst/b");

    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
    ASSERT_EQ(copier.Copy(tmp / "src/b", "b", true), 0);
    EXPECT_EQ(ReadFile(tmp / "dst/a"), "new a");
    EXPECT_NE(GetFileAttributesA((tmp / "dst/a").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    if (!listsKept)
        GTEST_SKIP() << "this file system keeps no access lists";
    EXPECT_EQ(AccessListOf(tmp / "dst/a"), keptList);
    for (const auto& [everyone, rights] : AccessListOf(tmp / "dst/b"))
        EXPECT_FALSE(everyone) << "everyone may read the copy of a file only its owner could read";
}

}  // namespace
}  // namespace ferrix
