#include "platform/Application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <clocale>

#include "platform/Dialogs.h"

namespace ferrix {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    std::setlocale(LC_ALL, "");  // the log line's date and time follow the user's locale
    setQuitOnLastWindowClosed(false);  // only closing the main form ends the program
    // The forms name the classic dialog font; its metric twin stands in for it.
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    LoadPlatformTranslations();
}

// The texts that Qt itself supplies (standard buttons, the edit fields' context menu)
// follow the user's language where Qt ships a translation for it; the program's own
// texts stay English. Without a translation they stay English too.
void TApplication::LoadPlatformTranslations()
{
    if (platformTranslator_.load(QLocale::system(), "qtbase", "_",
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&platformTranslator_);
}

TApplication::~TApplication()
{
    while (!forms_.empty())
        forms_.pop_back();
}

TApplication* TApplication::Instance() { return static_cast<TApplication*>(QCoreApplication::instance()); }

void TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return;
    running_ = true;
    mainForm_->show();
    exec();
    running_ = false;
}

void TApplication::ProcessMessages() { processEvents(QEventLoop::AllEvents); }

void TApplication::Terminate()
{
    terminated_ = true;
    if (running_)
        quit();
}

void TApplication::ShowException(const std::exception& error)
{
    ShowErrorMessage(QString::fromLocal8Bit(error.what()));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

}  // namespace ferrix
