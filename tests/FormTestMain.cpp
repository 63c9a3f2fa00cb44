// Runs the form tests inside one application object, offscreen unless a
// platform is chosen.
#include <cstdlib>
#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    setenv("LC_ALL", "C", /*overwrite=*/1);  // log lines in a known date and time format
    testing::InitGoogleTest(&argc, argv);
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return RUN_ALL_TESTS();
}
