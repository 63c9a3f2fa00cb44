// Runs the form tests inside one application object, offscreen unless a
// platform is chosen.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    setenv("LC_ALL", "C", /*overwrite=*/1);  // log lines in a known date and time format
    testing::InitGoogleTest(&argc, argv);
    ferrix::TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
