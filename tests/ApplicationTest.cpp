#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

#include "FormTesting.h"
#include "platform/Application.h"

namespace ferrix {
namespace {

// An event handler that fails the way a platform call can.
class FailingHandler : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        throw std::runtime_error("Cannot open /nowhere: No such file or directory");
    }
};

TEST(Application, AFailureInAHandlerIsShownInTheErrorBoxAndTheProgramGoesOn)
{
    test::FormsFixture forms;  // sets the application title
    FailingHandler handler;
    test::ModalDismisser dismisser;
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QTRY_COMPARE(dismisser.seen.size(), std::size_t{1});
    EXPECT_EQ(dismisser.seen[0].title, "Ferrix 1.0");
    EXPECT_EQ(dismisser.seen[0].text, "Cannot open /nowhere: No such file or directory");
    EXPECT_EQ(dismisser.seen[0].icon, QMessageBox::Critical);

    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QTRY_COMPARE(handler.handled, 2);  // events are still dispatched afterwards
}

}  // namespace
}  // namespace ferrix
