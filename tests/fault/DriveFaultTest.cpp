// The drive list and the chooser beside a mount that hangs: a FUSE volume whose
// server is stopped answers nothing, so anything that asks it waits for good. The
// chooser must open, list the drives and close without asking it; ctest's timeout
// guards the test.
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>

#include "ChooserTesting.h"
#include "FaultRun.h"
#include "system/Drives.h"

namespace ferrix::test {
namespace {

// Stops a process for its lifetime.
class Stopped {
public:
    explicit Stopped(pid_t pid) : pid_(pid)
    {
        if (kill(pid_, SIGSTOP) != 0)
            throw std::runtime_error("test set-up: cannot stop the FUSE server");
    }
    ~Stopped() { kill(pid_, SIGCONT); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;

private:
    pid_t pid_;
};

TEST(DriveFault, AStalledMountHangsNeitherTheDriveListNorTheChooser)
{
    FERRIX_NEEDS_MOUNTS();
    TempDir tmp;
    // A volume where volumes are mounted: /mnt, covered in this process's own mount namespace.
    const Mount places = Mount::Tmpfs("/mnt", "size=1m");
    const std::string stalled = "/mnt/stalled";
    MakeDirs(stalled);
    MakeDirs("/mnt/elsewhere");
    const Mount fat = Mount::FatImage(tmp / "fat.img", stalled, 4);
    const Stopped server(fat.Daemon());

    const std::vector<Drive> drives = MountedDrives();
    EXPECT_TRUE(std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.root == stalled; }))
        << "the stalled volume is a drive like any other";

    TFormDirChoose chooser(nullptr, "/mnt");  // shows the stalled mount point among the folders
    ModalDismisser dismisser(ActInChooser({End(Ending::ClickOk)}));
    EXPECT_EQ(chooser.ShowModal(), ModalResult::Ok);
    EXPECT_EQ(chooser.SelectedDir, "/mnt");
    EXPECT_EQ(chooser.DriveComboBox1->Drives().size(), drives.size());
}

}  // namespace
}  // namespace ferrix::test
