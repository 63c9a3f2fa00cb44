// The application object on Qt: a QApplication that shows what escapes an event
// handler in the error box.
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <exception>

#include "ui/Application.h"
#include "ui/qt/QtNative.h"

namespace ferrix {

namespace {

// Qt reads options (-style, -reverse, -qwindowtitle...) from the arguments it gets:
// it gets the program's name only.
int argumentCount = 1;
char programName[] = "ferrix";
char* qtArguments[] = {programName, nullptr};

class QtApplication : public QApplication {
public:
    explicit QtApplication(TApplication& application) : QApplication(argumentCount, qtArguments), application_(application)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            application_.ShowException(error);
        }
        return false;
    }

private:
    TApplication& application_;
};

}  // namespace

struct NativeApplication {
    explicit NativeApplication(TApplication& application) : qt(application) {}
    QtApplication qt;
    QTranslator platformTranslator;
};

void NativeDelete::operator()(NativeApplication* native) const noexcept { delete native; }

NativePtr<NativeApplication> CreateNativeApplication(TApplication& application)
{
    NativePtr<NativeApplication> native(new NativeApplication(application));
    std::setlocale(LC_ALL, "");  // the log line's date and time follow the user's locale
    const ProgramIdentity& identity = application.Identity();
    QCoreApplication::setApplicationName(ToQString(identity.name));
    QCoreApplication::setApplicationVersion(ToQString(identity.version));
    QCoreApplication::setOrganizationName(ToQString(identity.vendor));
    QGuiApplication::setDesktopFileName(ToQString(identity.desktopId));
    native->qt.setQuitOnLastWindowClosed(false);  // only closing the main form ends the program
    InstallAccessibility();
    // The forms name the classic dialog font; its metric twin stands in for it.
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    // Qt's own texts (standard buttons, the edit fields' context menu) follow the
    // user's language where Qt ships a translation; the program's own stay English.
    if (native->platformTranslator.load(QLocale::system(), "qtbase", "_",
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        native->qt.installTranslator(&native->platformTranslator);
    return native;
}

void TApplication::RunMessageLoop() { native_->qt.exec(); }

void TApplication::QuitMessageLoop() { native_->qt.quit(); }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace ferrix
