// A copy run in a shown main window, for the checks that watch the program from
// outside (tests/desktop/check-progress-announced): it makes a source tree of the
// number of files its argument gives, prints "ready", waits for a line on its
// standard input (the watcher has found the window), copies, and prints "copied".
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

#include "FormTesting.h"
#include "ui/Application.h"

namespace ferrix::test {
namespace {

// Runs the event loop until a line arrives on the standard input, or for `timeoutMs`.
bool AwaitGo(int timeoutMs)
{
    QEventLoop loop;
    bool go = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        go = read(STDIN_FILENO, &byte, 1) == 1;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return go;
}

int Run(int files)
{
    FormsFixture forms;
    TempDir tmp;
    for (int i = 0; i < files; ++i)
        WriteFile(tmp / ("source/f" + std::to_string(i) + ".txt"), "x");
    MakeDirs(tmp / "target");
    forms.SetFields(tmp / "source", tmp / "target");
    forms.Main().CheckBox2->SetChecked(false);  // no beep
    forms.Main().CheckBox4->SetChecked(false);  // no log file
    forms.Main().Show();
    std::cout << "ready" << std::endl;
    if (!AwaitGo(60000)) {
        std::cerr << "no go from the watcher\n";
        return 1;
    }
    forms.ClickCopy();
    std::cout << "copied " << forms.Main().Label3->Caption() << std::endl;
    return 0;
}

}  // namespace
}  // namespace ferrix::test

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::stoi(argv[1]) : 2000;
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return ferrix::test::Run(files);
}
