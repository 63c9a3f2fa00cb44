// Runs the form tests inside one application object, offscreen unless a
// platform is chosen.
#include <gtest/gtest.h>

#include "TempTree.h"
#include "ui/Application.h"

int main(int argc, char** argv)
{
    ferrix::test::SetEnvironment("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/false);
    ferrix::test::SetEnvironment("LC_ALL", "C", /*overwrite=*/true);  // log lines in a known date and time format
    testing::InitGoogleTest(&argc, argv);
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return RUN_ALL_TESTS();
}
