#include "app/TFormMain.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QTimer>

#include "app/Settings.h"
#include "copy/ListFiles.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "platform/Shell.h"

namespace ferrix {

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(QWidget* owner) : TForm(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(":/ferrix/ferrix.xpm"));
    SetFixedClientSize(459, 252);
    Label1->adjustSize();  // the labels size themselves to their text
    Label2->adjustSize();
    UseButtonFaceBackground(Edit1);
    UseButtonFaceBackground(Edit2);
    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    BindEvents();
    Timer1->start();
    Edit1->setFocus();

    ProgramDir.clear();
    setWindowTitle(kProgramTitle);
    TApplication::Instance()->SetTitle(windowTitle());
    ProgramDir = ExtractFileDir(ProgramFileName());
    SetAutoSizedText(Label3, QString());
    SetStatusText(StatusBar1, CreditLine);
}

TFormMain::~TFormMain() = default;

void TFormMain::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(SpeedButton2); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(SpeedButton3); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
}

void TFormMain::SpeedButton3Click(QObject*) { OpenWebAddress(HomepageAddress); }

void TFormMain::Timer1Timer(QObject*)
{
    Timer1->stop();
    SetStatusText(StatusBar1, NoticeText);
}

void TFormMain::ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
                          std::vector<std::string>* unreadable)
{
    ferrix::ListFiles(list, std::move(directory), std::move(mask), recurse, unreadable);
}

// Closing the main window is always accepted and ends the program; a copy run in
// progress goes on to its end first.
void TFormMain::closeEvent(QCloseEvent* event)
{
    TForm::closeEvent(event);
    event->accept();
    TApplication::Instance()->Terminate();
}

// "H" clicks "&Homepage" while the focus is on a check box or the copy button, as
// its access key does; the edit boxes keep typed characters for themselves.
void TFormMain::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_H && event->modifiers() == Qt::NoModifier &&
        !qobject_cast<QLineEdit*>(focusWidget()) && SpeedButton3->isEnabled()) {
        SpeedButton3->click();
        return;
    }
    TForm::keyPressEvent(event);
}

}  // namespace ferrix
