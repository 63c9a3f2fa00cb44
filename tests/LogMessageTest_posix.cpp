#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "FormTesting.h"
#include "log/LogLine.h"

namespace ferrix {
namespace {

using test::FormsFixture;
using test::Join;
using test::TempDir;

// How many times the watched folder's file `name` was opened, of the events waiting.
int OpensOf(int watch, const std::string& name)
{
    int opens = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t n;
    while ((n = read(watch, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            opens += (event->mask & IN_OPEN) && event->len > 0 && name == event->name;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return opens;
}

// Whether a descriptor of this process names the file at `path`.
bool HeldOpen(const std::string& path)
{
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
            return true;
    }
    return false;
}

// A skip run opens the log file once for all its records, and has closed it when
// the log window shows.
TEST(LogMessagePosix, ARunOpensTheLogFileOnce)
{
    FormsFixture forms;
    TempDir tree;
    constexpr int kFiles = 30;
    for (int i = 0; i < kFiles; ++i) {
        test::WriteFile(Join(tree / "source", std::to_string(i)), "new");
        test::WriteFile(Join(tree / "target", std::to_string(i)), "old");
    }
    forms.SetFields(tree / "source", tree / "target");
    forms.Main().CheckBox1->SetChecked(true);  // a skip notice for each file
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes too, so that no two opens in a row are merged into one event.
    ASSERT_GE(inotify_add_watch(watch, forms.ProgramDir().Path().c_str(), IN_OPEN | IN_CLOSE), 0);
    bool shown = false;
    bool held = false;
    forms.ClickCopy([&](const test::ModalView& modal) {
        if (dynamic_cast<TFormLog*>(modal.form)) {
            shown = true;
            held = HeldOpen(forms.LogFile());
        }
        return false;
    });
    EXPECT_EQ(OpensOf(watch, std::string(kLogFileName)), 1);
    close(watch);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(held) << "the log file is still held when the log window shows";
    std::string records;
    for (const std::string& line : forms.LogLines())
        records += line + "\r\n";
    EXPECT_EQ(forms.LogLines().size(), kFiles + 1u);
    EXPECT_EQ(test::ReadFile(forms.LogFile()), records);
}

}  // namespace
}  // namespace ferrix
