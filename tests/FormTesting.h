// Helpers for driving the real forms in tests.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "TempTree.h"
#include "app/TFormMain.h"
#include "log/TFormLog.h"

// QStrings as text in GoogleTest's failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace ferrix::test {

// What a modal window showed before it was dismissed.
struct ModalSeen {
    QString className;  // "QMessageBox", "ferrix::TFormLog", ...
    QString title;
    QString text;       // a message box's text; for the log window, its last line
    int icon = 0;       // a message box's QMessageBox::Icon
};

// While it lives, dismisses every modal window that opens (a message box with
// its OK, any other form with its close box) and records what each showed.
// `onModal` may act on a modal window first (and then dismiss it itself).
class ModalDismisser : public QObject {
public:
    explicit ModalDismisser(std::function<bool(QWidget*)> onModal = {});
    std::vector<ModalSeen> seen;

private:
    void Poll();
    QTimer timer_;
    std::function<bool(QWidget*)> onModal_;
};

// The main window and the log window as the program creates them, with the log
// file directed into a temporary program directory.
class FormsFixture {
public:
    FormsFixture();
    ~FormsFixture();

    TFormMain& Main() { return *main_; }
    TFormLog& Log() { return *log_; }
    const TempDir& ProgramDir() const { return programDir_; }
    std::string LogFile() const;

    // The log window's lines, each without its date and time.
    QStringList LogTexts() const;
    // Sets the two directory fields as the Choose commands would.
    void SetFields(const std::string& source, const std::string& target);
    // Clicks "Copy source to target" and dismisses whatever opens; returns what opened.
    std::vector<ModalSeen> ClickCopy(std::function<bool(QWidget*)> onModal = {});

private:
    TempDir programDir_;
    std::unique_ptr<TFormMain> main_;
    std::unique_ptr<TFormLog> log_;
};

// The message of a log line: what follows its date and time.
QString WithoutStamp(const QString& line);

}  // namespace ferrix::test
