/*
 * Keeps the one live application object in a file-scope pointer, owns the forms, and runs the main
 * form's message loop until Terminate ends it. A terminated application never starts the loop.
 */
#include "ui/Application.h"

#include "ui/Dialogs.h"

namespace ferrix {

namespace {
TApplication* instance = nullptr;
}

TApplication::TApplication(const ProgramIdentity& identity) : identity_(identity)
{
    instance = this;
    native_ = CreateNativeApplication(*this);
}

TApplication::~TApplication()
{
    // Forms go newest first, and all of them before the native application.
    while (!forms_.empty())
        forms_.pop_back();
    native_.reset();
    instance = nullptr;
}

TApplication* TApplication::Instance() { return instance; }

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    // With no main form, or after Terminate, there is nothing to run.
    if (!mainForm_ || terminated_)
        return;
    running_ = true;
    mainForm_->Show();
    RunMessageLoop();
    running_ = false;
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (running_)
        QuitMessageLoop();
}

void TApplication::ShowException(const std::exception& error) { ShowErrorMessage(error.what()); }

}  // namespace ferrix
