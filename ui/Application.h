// The application object: the title, the message loop, pending-message processing,
// the forms it owns, and the error box for anything that escapes an event handler.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Native.h"

namespace ferrix {

// Who the program is to the desktop.
struct ProgramIdentity {
    std::string name;       // "Ferrix"
    std::string version;    // "1.0.0.0"
    std::string vendor;
    std::string desktopId;  // the desktop entry's name, without ".desktop"
};

class TApplication : public TObject {
public:
    // Starts the toolkit. The program's arguments are not passed on: no toolkit
    // option can change the program.
    explicit TApplication(const ProgramIdentity& identity);
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    static TApplication* Instance();
    const ProgramIdentity& Identity() const { return identity_; }

    // The program's name on the taskbar and the caption of its message and error boxes.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Creates a form owned by the application object and stores it in `ref`. The
    // first form created is the main form. Forms are destroyed with the application
    // object, the last created first.
    template <class Form>
    void CreateForm(Form*& ref)
    {
        auto form = std::make_unique<Form>(nullptr);
        ref = form.get();
        AddForm(std::move(form));
    }
    // The form whose closing ends the program: the first one created, unless set.
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }

    // Shows the main form and dispatches events until the main form is closed.
    void Run();
    // Handles every pending event, then returns.
    void ProcessMessages();
    // Asks the message loop to end: the main form was closed. Modal loops that start
    // afterwards return at once.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The error box: the message, the title as caption, an error icon, one OK.
    void ShowException(const std::exception& error);

    NativeApplication& Native() const { return *native_; }

private:
    void AddForm(std::unique_ptr<TForm> form);
    void RunMessageLoop();
    void QuitMessageLoop();

    ProgramIdentity identity_;
    NativePtr<NativeApplication> native_;
    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool running_ = false;
    bool terminated_ = false;
};

// The program's own entry, defined by the program: the back end's entry point of
// the operating system calls it and returns what it returns.
int ProgramMain();

}  // namespace ferrix
