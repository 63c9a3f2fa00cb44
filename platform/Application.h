// The application object: the title, the message loop, pending-message processing,
// the forms it owns, and the error box for anything that escapes an event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <QWidget>
#include <exception>
#include <memory>
#include <vector>

namespace ferrix {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    static TApplication* Instance();

    // The program's name on the taskbar and the caption of its message and error boxes.
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Creates a form owned by the application object and stores it in `ref`. The
    // first form created is the main form. Forms are destroyed with the application
    // object, the last created first.
    template <class Form>
    void CreateForm(Form*& ref)
    {
        auto form = std::make_unique<Form>(nullptr);
        ref = form.get();
        if (!mainForm_)
            mainForm_ = form.get();
        forms_.push_back(std::move(form));
    }

    QWidget* MainForm() const { return mainForm_; }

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

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void LoadPlatformTranslations();

    QTranslator platformTranslator_;
    QString title_;
    std::vector<std::unique_ptr<QWidget>> forms_;
    QWidget* mainForm_ = nullptr;
    bool running_ = false;
    bool terminated_ = false;
};

}  // namespace ferrix
