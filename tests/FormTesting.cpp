/*
 * Implements the form-test helpers: a fixture that owns a main window and a log window, a modal
 * watcher, and small line utilities. FormsFixture puts its windows in the global FormMain and
 * FormLog and makes the main one the application's main form. Its destructor restores the previous
 * main form and clears both globals. ModalDismisser polls on a timer for an active modal, records
 * it, and closes it unless its handler keeps it. ClickCopy creates a dismisser before clicking, so
 * every modal the run opens is caught.
 */
#include "FormTesting.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "log/LogLine.h"
#include "system/LocalTime.h"
#include "ui/Application.h"

namespace ferrix::test {

ModalDismisser::ModalDismisser(std::function<bool(const ModalView&)> onModal)
    : onModal_(std::move(onModal)), poller_(5, [this] { Poll(); })
{
}

void ModalDismisser::Poll()
{
    const std::optional<ModalView> modal = ActiveModal();
    if (!modal)
        return;
    ModalSeen record{modal->form ? modal->form->ClassName() : "MessageBox", modal->title, modal->text, modal->icon};
    // For the log window, the record's text is the memo's last line, the latest message, rather
    // than the modal's own text.
    if (auto* log = dynamic_cast<TFormLog*>(modal->form); log && log->Memo1->LineCount() > 0)
        record.text = log->Memo1->Line(log->Memo1->LineCount() - 1);
    seen.push_back(record);
    // A handler returning true leaves the modal open for the test to deal with itself.
    if (onModal_ && onModal_(*modal))
        return;
    if (modal->form)
        CloseByUser(*modal->form);
    else
        DismissBox();
}

FormsFixture::FormsFixture()
{
    main_ = std::make_unique<TFormMain>(nullptr);
    log_ = std::make_unique<TFormLog>(nullptr);
    FormMain = main_.get();
    FormLog = log_.get();
    mainFormBefore_ = TApplication::Instance()->MainForm();
    // The previous main form is kept first so the destructor can put it back.
    TApplication::Instance()->SetMainForm(main_.get());  // closing it ends the program, as in the program
    // Set before Show, so whatever the window does on showing already sees the temporary folder.
    main_->ProgramDir = programDir_.Path();
    main_->Show();
    if (!WaitShown(*main_))
        throw std::runtime_error("test set-up: the main window was not shown");
}

FormsFixture::~FormsFixture()
{
    TApplication::Instance()->SetMainForm(mainFormBefore_);
    FormMain = nullptr;
    FormLog = nullptr;
}

std::string FormsFixture::LogFile() const { return LogFilePath(programDir_.Path()); }

Lines FormsFixture::LogLines() const
{
    Lines lines;
    for (int i = 0; i < log_->Memo1->LineCount(); ++i)
        lines.push_back(log_->Memo1->Line(i));
    return lines;
}

Lines FormsFixture::LogTexts() const
{
    Lines texts = LogLines();
    for (std::string& text : texts)
        text = WithoutStamp(text);
    return texts;
}

void FormsFixture::SetFields(const std::string& source, const std::string& target)
{
    main_->Edit1->SetText(source);
    main_->Edit2->SetText(target);
}

std::vector<ModalSeen> FormsFixture::ClickCopy(std::function<bool(const ModalView&)> onModal)
{
    ModalDismisser dismisser(std::move(onModal));
    Click(*main_->Button1);
    return dismisser.seen;
}

// A stamp has as many words in every line of one locale: two in the C locale, three
// where a 12-hour clock adds its AM or PM.
std::string WithoutStamp(const std::string& line)
{
    const std::string stamp = LocalDateTimeText(std::time(nullptr));
    // The word count is the space count plus one. A stamp with one space spans two words, so the
    // loop passes two spaces and the text starts after the second.
    const auto words = std::count(stamp.begin(), stamp.end(), ' ') + 1;
    std::size_t start = 0;
    for (std::ptrdiff_t word = 0; word < words; ++word) {
        start = line.find(' ', start);
        // A line with fewer words than the stamp yields an empty string.
        if (start == std::string::npos)
            return {};
        ++start;
    }
    return line.substr(start);
}

bool Contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Lines From(const Lines& lines, std::size_t first)
{
    // A first index at or past the end gives an empty list instead of an invalid iterator range.
    return first < lines.size() ? Lines(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()) : Lines();
}

}  // namespace ferrix::test
