// Extended attributes and ACLs through the file copy, on real trees below /tmp
// (a file system that holds "user.", "trusted." and "security." attributes and ACLs).
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <grp.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "TempTree.h"
#include "system/FileCopy.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr uid_t kNobody = 65534;

void SetAttribute(const std::string& path, const std::string& name, const std::string& value)
{
    if (lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
        throw std::runtime_error("cannot set " + name + " on " + path + ": " + std::strerror(errno));
}

std::optional<std::string> Attribute(const std::string& path, const std::string& name)
{
    char value[4096];
    const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    return size < 0 ? std::nullopt : std::optional<std::string>(std::string(value, static_cast<std::size_t>(size)));
}

mode_t Mode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path);
    return st.st_mode & 07777;
}

struct AclEntry {
    std::uint16_t tag;  // 1 owner, 2 named user, 4 group, 8 named group, 0x10 mask, 0x20 others
    std::uint16_t perm;
    std::uint32_t id;
};

// An ACL as the kernel stores it in "system.posix_acl_*" (entries sorted by tag and id).
std::string Acl(std::initializer_list<AclEntry> entries)
{
    std::string value;
    const auto put = [&](std::uint32_t n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value += static_cast<char>((n >> (8 * i)) & 0xff);
    };
    put(2, 4);
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

// Nobody may read nothing; others read; the group's bits (the mask) are r--.
const std::string kDenyNobody = Acl({{1, 6, 0xffffffff}, {2, 0, kNobody}, {4, 4, 0xffffffff},
                                     {0x10, 4, 0xffffffff}, {0x20, 4, 0xffffffff}});

// Only root sets "trusted." attributes, capabilities and others' owners.
bool Root() { return geteuid() == 0; }

// What root's copy keeps, source by source: each attribute set on the source and
// whether the copy must carry it.
TEST(Attributes, RootKeepsWhatTheTargetHolds)
{
    if (!Root())
        GTEST_SKIP() << "needs root";
    // A file capability (version 2: magic, then permitted and inheritable halves).
    const std::string capability("\x01\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    struct Case {
        const char* what;
        std::string attribute;
        std::string value;
        uid_t owner;
        bool kept;
    } cases[] = {
        {"origin URL", "user.xdg.origin.url", "https://example.org/a", 0, true},
        {"trusted", "trusted.note", "x", 0, true},
        {"access ACL", "system.posix_acl_access", kDenyNobody, 0, true},
        {"capability of root's file", "security.capability", capability, 0, true},
        {"capability of another user's file", "security.capability", capability, kNobody, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "src/f", "data", 0644);
        ASSERT_EQ(chown((tmp / "src/f").c_str(), c.owner, c.owner), 0);
        SetAttribute(tmp / "src/f", c.attribute, c.value);
        test::MakeDirs(tmp / "dst");
        FileCopier copier(tmp / "dst");
        ASSERT_EQ(copier.Copy(tmp / "src/f", "f", true), 0);
        EXPECT_EQ(ReadFile(tmp / "dst/f"), "data");
        EXPECT_EQ(Attribute(tmp / "dst/f", c.attribute), c.kept ? std::optional(c.value) : std::nullopt);
        EXPECT_EQ(Mode(tmp / "dst/f"), Mode(tmp / "src/f"));  // the ACL's mask is the group's bits
        EXPECT_TRUE(copier.TakeAttributeLosses().empty());
    }
}

// A folder the run makes gets its source folder's ACLs, and at the end its bits,
// the ACL's mask among them.
TEST(Attributes, MadeFolderKeepsItsAcls)
{
    TempDir tmp;
    WriteFile(tmp / "src/sub/f", "data", 0644);
    test::SetMode(tmp / "src/sub", 0775);
    const std::string access = Acl({{1, 7, 0xffffffff}, {2, 5, kNobody}, {4, 5, 0xffffffff},
                                    {0x10, 7, 0xffffffff}, {0x20, 5, 0xffffffff}});
    const std::string inherited = Acl({{1, 7, 0xffffffff}, {2, 7, kNobody}, {4, 5, 0xffffffff},
                                       {0x10, 7, 0xffffffff}, {0x20, 0, 0xffffffff}});
    SetAttribute(tmp / "src/sub", "system.posix_acl_access", access);
    SetAttribute(tmp / "src/sub", "system.posix_acl_default", inherited);
    SetAttribute(tmp / "src/sub", "user.tag", "folder");
    test::MakeDirs(tmp / "dst");
    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/sub/f", "sub/f", true), 0);
    EXPECT_EQ(Mode(tmp / "dst/sub") & 0077, 0055u) << "open to the group's writes during the run";
    ASSERT_EQ(copier.Flush(), 0);
    EXPECT_EQ(Mode(tmp / "dst/sub"), 0775u);
    EXPECT_EQ(Attribute(tmp / "dst/sub", "system.posix_acl_access"), access);
    EXPECT_EQ(Attribute(tmp / "dst/sub", "system.posix_acl_default"), inherited);
    EXPECT_EQ(Attribute(tmp / "dst/sub", "user.tag"), "folder");
}

// An ordinary user's copy keeps the "user." attributes and asks for no "trusted."
// one, which it could not set: nothing is reported lost. The child's exit status is
// the copy's errno value, or 100 plus the number of losses.
TEST(Attributes, OrdinaryUserKeepsUserAttributes)
{
    if (!Root())
        GTEST_SKIP() << "needs root";
    TempDir tmp;
    test::SetMode(tmp.Path(), 0755);
    WriteFile(tmp / "src/f", "data", 0644);
    SetAttribute(tmp / "src/f", "user.xdg.origin.url", "https://example.org/b");
    SetAttribute(tmp / "src/f", "trusted.note", "root's");
    test::MakeDirs(tmp / "dst");
    ASSERT_EQ(chown((tmp / "dst").c_str(), kNobody, kNobody), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(255);
        FileCopier copier(tmp / "dst");
        const int error = copier.Copy(tmp / "src/f", "f", true);
        _exit(error ? error : 100 + static_cast<int>(copier.TakeAttributeLosses().size()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 100);
    EXPECT_EQ(Attribute(tmp / "dst/f", "user.xdg.origin.url"), "https://example.org/b");
    EXPECT_EQ(Attribute(tmp / "dst/f", "trusted.note"), std::nullopt);
}

// A replace keeps the old file's other owner only where the ACL cannot have denied
// that owner: here it names nobody, who may read nothing, so the copy stays root's.
TEST(Attributes, ReplaceKeepsNoOwnerTheAclDenied)
{
    if (!Root())
        GTEST_SKIP() << "needs root";
    TempDir tmp;
    WriteFile(tmp / "src/f", "secret", 0644);
    SetAttribute(tmp / "src/f", "system.posix_acl_access", kDenyNobody);
    WriteFile(tmp / "dst/f", "old", 0644);
    ASSERT_EQ(chown((tmp / "dst/f").c_str(), kNobody, kNobody), 0);
    FileCopier copier(tmp / "dst");
    ASSERT_EQ(copier.Copy(tmp / "src/f", "f", true), 0);
    struct stat st;
    ASSERT_EQ(stat((tmp / "dst/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(Attribute(tmp / "dst/f", "system.posix_acl_access"), kDenyNobody);
}

// Values that a target refuses (ext4 keeps one block of them per file; tmpfs more)
// are reported once for the file, with how many more; the rest are kept.
TEST(Attributes, RefusedValuesAreReportedOncePerFile)
{
    TempDir memory("/dev/shm");
    TempDir disk;
    WriteFile(memory / "f", "data", 0644);
    try {
        SetAttribute(memory / "f", "user.big1", std::string(8000, 'a'));
        SetAttribute(memory / "f", "user.big2", std::string(8000, 'b'));
        SetAttribute(memory / "f", "user.small", "kept");
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    FileCopier copier(disk.Path());
    ASSERT_EQ(copier.Copy(memory / "f", "f", true), 0);
    EXPECT_EQ(ReadFile(disk / "f"), "data");
    EXPECT_EQ(Attribute(disk / "f", "user.small"), "kept");
    const std::vector<AttributeLoss> losses = copier.TakeAttributeLosses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].path, memory / "f");
    EXPECT_TRUE(losses[0].attribute == "user.big1" || losses[0].attribute == "user.big2") << losses[0].attribute;
    EXPECT_EQ(losses[0].others, 1);
    EXPECT_NE(losses[0].error, 0);
}

// A target file system that holds no attributes (ramfs) still gets the data; it is
// reported once, with the first file, not for every file.
TEST(Attributes, TargetWithoutAttributesGetsTheDataAndOneReport)
{
    if (!Root())
        GTEST_SKIP() << "needs root";
    TempDir tmp;
    WriteFile(tmp / "src/a", "a", 0644);
    WriteFile(tmp / "src/b", "b", 0644);
    SetAttribute(tmp / "src/a", "user.x", "1");
    SetAttribute(tmp / "src/b", "user.x", "2");
    test::MakeDirs(tmp / "dst");
    if (mount("ramfs", (tmp / "dst").c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount ramfs: " << std::strerror(errno);
    std::vector<AttributeLoss> losses;
    {
        FileCopier copier(tmp / "dst");
        EXPECT_EQ(copier.Copy(tmp / "src/a", "a", true), 0);
        losses = copier.TakeAttributeLosses();
        EXPECT_EQ(copier.Copy(tmp / "src/b", "b", true), 0);
        EXPECT_TRUE(copier.TakeAttributeLosses().empty());
    }
    const std::string a = ReadFile(tmp / "dst/a"), b = ReadFile(tmp / "dst/b");
    umount((tmp / "dst").c_str());
    EXPECT_EQ(a + b, "ab");
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].path, tmp / "src/a");
    EXPECT_EQ(losses[0].attribute, "user.x");
    EXPECT_EQ(losses[0].error, ENOTSUP);
}

}  // namespace
}  // namespace ferrix
