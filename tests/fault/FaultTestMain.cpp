// Runs the fault tests inside one application object, offscreen, in a mount
// namespace of their own: each test process mounts what it needs, and every
// mount ends with the process.
#include <cstdlib>
#include <gtest/gtest.h>

#include "FaultEnv.h"
#include "ui/Application.h"

int main(int argc, char** argv)
{
    // First: a new mount namespace cannot be entered once threads run.
    ferrix::test::EnterPrivateMountNamespace();
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    setenv("LC_ALL", "C", /*overwrite=*/1);  // log lines in a known date and time format
    testing::InitGoogleTest(&argc, argv);
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return RUN_ALL_TESTS();
}
