#include "FormTesting.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "log/LogLine.h"
#include "platform/Controls.h"

namespace ferrix::test {

ModalDismisser::ModalDismisser(std::function<bool(QWidget*)> onModal) : onModal_(std::move(onModal))
{
    connect(&timer_, &QTimer::timeout, this, &ModalDismisser::Poll);
    timer_.start(5);
}

void ModalDismisser::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    ModalSeen seen{modal->metaObject()->className(), modal->windowTitle(), {}, 0};
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
    } else if (auto* log = qobject_cast<TFormLog*>(modal)) {
        const QStringList lines = log->Memo1->toPlainText().split('\n');
        seen.text = lines.isEmpty() ? QString() : lines.back();
    }
    this->seen.push_back(seen);
    if (onModal_ && onModal_(modal))
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->button(QMessageBox::Ok)->click();
    else
        modal->close();
}

FormsFixture::FormsFixture()
{
    main_ = std::make_unique<TFormMain>(nullptr);
    log_ = std::make_unique<TFormLog>(nullptr);
    FormMain = main_.get();
    FormLog = log_.get();
    main_->ProgramDir = programDir_.Path();
    main_->show();
    if (!QTest::qWaitForWindowExposed(main_.get()))
        throw std::runtime_error("test set-up: the main window was not shown");
}

FormsFixture::~FormsFixture()
{
    FormMain = nullptr;
    FormLog = nullptr;
}

std::string FormsFixture::LogFile() const { return LogFilePath(programDir_.Path()); }

QStringList FormsFixture::LogTexts() const
{
    QStringList texts;
    if (LineCount(log_->Memo1) == 0)
        return texts;
    for (const QString& line : log_->Memo1->toPlainText().split('\n'))
        texts << WithoutStamp(line);
    return texts;
}

void FormsFixture::SetFields(const std::string& source, const std::string& target)
{
    SetPathText(main_->Edit1, source);
    SetPathText(main_->Edit2, target);
}

std::vector<ModalSeen> FormsFixture::ClickCopy(std::function<bool(QWidget*)> onModal)
{
    ModalDismisser dismisser(std::move(onModal));
    QTest::mouseClick(main_->Button1, Qt::LeftButton);
    return dismisser.seen;
}

QString WithoutStamp(const QString& line)
{
    // In the C locale the date and the time are one word each.
    return line.section(' ', 2);
}

}  // namespace ferrix::test
