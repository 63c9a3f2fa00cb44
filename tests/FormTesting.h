// Helpers for driving the real forms in tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempTree.h"
#include "app/TFormMain.h"
#include "driver/UiDriver.h"
#include "log/TFormLog.h"

namespace ferrix::test {

// Log lines or their texts, oldest first.
using Lines = std::vector<std::string>;

// What a modal window showed before it was dismissed.
struct ModalSeen {
    std::string className;  // "MessageBox", or the form's class: "TFormLog", ...
    std::string title;
    std::string text;       // a message box's text; for the log window, its last line
    BoxIcon icon = BoxIcon::None;
};

// While it lives, dismisses every modal window that opens (a message box with
// its OK, any form with its close box) and records what each showed.
// `onModal` may act on a modal window first (and then dismiss it itself).
class ModalDismisser {
public:
    explicit ModalDismisser(std::function<bool(const ModalView&)> onModal = {});
    std::vector<ModalSeen> seen;

private:
    void Poll();
    std::function<bool(const ModalView&)> onModal_;
    Poller poller_;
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

    // The log window's lines, and the same each without its date and time.
    Lines LogLines() const;
    Lines LogTexts() const;
    // Sets the two directory fields as the Choose commands would.
    void SetFields(const std::string& source, const std::string& target);
    // Clicks "Copy source to target" and dismisses whatever opens; returns what opened.
    std::vector<ModalSeen> ClickCopy(std::function<bool(const ModalView&)> onModal = {});

private:
    TempDir programDir_;
    TForm* mainFormBefore_ = nullptr;
    std::unique_ptr<TFormMain> main_;
    std::unique_ptr<TFormLog> log_;
};

// The message of a log line: what follows its date and time.
std::string WithoutStamp(const std::string& line);

// Whether `lines` holds `line`; the lines from `first` on.
bool Contains(const Lines& lines, const std::string& line);
Lines From(const Lines& lines, std::size_t first);

}  // namespace ferrix::test
