/*
 * Builds the main window from its layout, binding each control pointer by the name the layout
 * gives it. Button, speed-button and timer events are routed to member handlers, and the caption,
 * application title, program folder, empty progress label and credit line are set. On its first
 * tick the timer turns itself off and replaces the credit line with the notice.
 */
#include "app/TFormMain.h"

#include "app/Settings.h"
#include "copy/ListFiles.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"
#include "ui/Application.h"
#include "ui/Shell.h"

namespace ferrix {

TFormMain* FormMain = nullptr;

TFormMain::TFormMain(TForm* owner)
    : TForm(owner, Design()),
      StatusBar1(Find<TStatusBar>("StatusBar1")),
      GroupBox1(Find<TGroupBox>("GroupBox1")),
      Label1(Find<TLabel>("Label1")),
      Edit1(Find<TEdit>("Edit1")),
      Label2(Find<TLabel>("Label2")),
      Edit2(Find<TEdit>("Edit2")),
      SpeedButton1(Find<TSpeedButton>("SpeedButton1")),
      SpeedButton2(Find<TSpeedButton>("SpeedButton2")),
      GroupBox2(Find<TGroupBox>("GroupBox2")),
      CheckBox1(Find<TCheckBox>("CheckBox1")),
      Button1(Find<TButton>("Button1")),
      Label3(Find<TLabel>("Label3")),
      CheckBox2(Find<TCheckBox>("CheckBox2")),
      CheckBox3(Find<TCheckBox>("CheckBox3")),
      CheckBox4(Find<TCheckBox>("CheckBox4")),
      SpeedButton3(Find<TSpeedButton>("SpeedButton3")),
      Timer1(Find<TTimer>("Timer1"))
{
    BindEvents();
    ProgramDir.clear();
    SetCaption(kProgramTitle);
    // Reads back the caption set just above, so the window and the application share one title;
    // this must come after SetCaption.
    TApplication::Instance()->SetTitle(Caption());
    ProgramDir = ExtractFileDir(ProgramFileName());
    Label3->SetCaption("");
    StatusBar1->SetSimpleText(CreditLine);
}

TFormMain::~TFormMain() = default;

void TFormMain::BindEvents()
{
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    SpeedButton1->OnClick = [this](TObject* sender) { SpeedButton1Click(sender); };
    SpeedButton2->OnClick = [this](TObject* sender) { SpeedButton2Click(sender); };
    SpeedButton3->OnClick = [this](TObject* sender) { SpeedButton3Click(sender); };
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
}

void TFormMain::SpeedButton3Click(TObject*) { OpenWebAddress(HomepageAddress); }

void TFormMain::Timer1Timer(TObject*)
{
    // Disabling before anything else makes the timer fire only once, so the notice replaces the
    // credit line a single time.
    Timer1->SetEnabled(false);
    StatusBar1->SetSimpleText(NoticeText);
}

void TFormMain::ListFiles(FileList& list, std::string directory, std::string mask, bool recurse,
                          std::vector<std::string>* unreadable, const std::string& excluded,
                          const std::function<void()>& pause)
{
    // The namespace qualifier is needed because an unqualified ListFiles here would name this
    // member function and call itself.
    ferrix::ListFiles(list, std::move(directory), std::move(mask), recurse, unreadable, excluded, pause);
}

}  // namespace ferrix
