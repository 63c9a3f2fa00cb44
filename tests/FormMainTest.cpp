#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "FormTesting.h"
#include "app/Settings.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "system/FileSystem.h"
#include "system/PathRules.h"

namespace ferrix {
namespace {

using test::FormsFixture;

TEST(FormMain, StartsInItsStartState)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    EXPECT_EQ(main.windowTitle(), "Ferrix 1.0");
    EXPECT_EQ(TApplication::Instance()->Title(), "Ferrix 1.0");
    EXPECT_EQ(main.geometry().size(), QSize(459, 252)) << "client area";
    EXPECT_EQ(main.Edit1->text(), "Choose directory -->");
    EXPECT_EQ(main.Edit2->text(), "Choose directory -->");
    EXPECT_TRUE(main.Edit1->isReadOnly());
    EXPECT_FALSE(main.CheckBox1->isChecked());
    EXPECT_TRUE(main.CheckBox2->isChecked());
    EXPECT_TRUE(main.CheckBox3->isChecked());
    EXPECT_TRUE(main.CheckBox4->isChecked());
    EXPECT_EQ(main.Label3->text(), "");
    EXPECT_EQ(StatusText(main.StatusBar1), CreditLine);
    EXPECT_FALSE(forms.Log().isVisible());
    EXPECT_TRUE(main.Button1->font().bold());
    EXPECT_EQ(main.SpeedButton3->toolTip(), "Visit my website");
    EXPECT_EQ(main.SpeedButton1->focusPolicy(), Qt::NoFocus);
    for (QWidget* control : std::initializer_list<QWidget*>{main.SpeedButton1, main.SpeedButton2, main.SpeedButton3,
                                                            main.CheckBox1, main.Button1, main.Edit1})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST(FormMain, LayoutMatchesItsDesign)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    struct Placement {
        QWidget* control;
        QRect rect;
    } const placements[] = {
        {main.GroupBox1, {0, 0, 459, 121}},    {main.Edit1, {16, 40, 377, 21}},    {main.SpeedButton1, {400, 40, 49, 22}},
        {main.Edit2, {16, 88, 377, 21}},       {main.SpeedButton2, {400, 88, 49, 22}}, {main.GroupBox2, {0, 121, 459, 72}},
        {main.CheckBox1, {16, 24, 178, 17}},   {main.CheckBox2, {200, 24, 137, 17}}, {main.CheckBox3, {16, 48, 177, 17}},
        {main.CheckBox4, {200, 48, 121, 17}},  {main.Button1, {8, 200, 161, 25}},   {main.SpeedButton3, {376, 202, 79, 22}},
        {main.StatusBar1, {0, 233, 459, 19}},
    };
    for (const Placement& p : placements)
        EXPECT_EQ(p.control->geometry(), p.rect) << p.control->objectName().toStdString();
    EXPECT_EQ(main.Label3->pos(), QPoint(175, 207));
}

TEST(FormMain, FocusStartsOnTheSourceFieldAndFollowsTheTabOrder)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(QApplication::focusWidget(), main.Edit1);
    const QWidget* const order[] = {main.Edit2, main.CheckBox1, main.CheckBox2, main.CheckBox3,
                                    main.CheckBox4, main.Button1, main.Edit1};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST(FormMain, ProgramDirIsTheDirectoryOfTheProgramFile)
{
    const TFormMain main(nullptr);
    const std::string program = ProgramFileName();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(main.ProgramDir, program.substr(0, program.rfind('/')));
}

TEST(FormMain, NoticeReplacesTheCreditLineOnceAtTheFirstTick)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    EXPECT_EQ(main.Timer1->interval(), 5000);
    EXPECT_TRUE(main.Timer1->isActive());
    main.Timer1->setInterval(1);  // the test need not wait five seconds
    QTRY_COMPARE(StatusText(main.StatusBar1), QString(NoticeText));
    EXPECT_FALSE(main.Timer1->isActive());
    SetStatusText(main.StatusBar1, "later text");
    QTest::qWait(20);
    EXPECT_EQ(StatusText(main.StatusBar1), "later text") << "the notice comes once";
}

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

TEST(FormMain, HomepageButtonAndItsKeysOpenTheHomepage)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    QDesktopServices::setUrlHandler("http", &recorder, "Open");
    QTest::mouseClick(main.SpeedButton3, Qt::LeftButton);
    main.CheckBox1->setFocus();
    QTest::keyClick(&main, Qt::Key_H);  // H alone, with the focus on a check box
    main.Edit1->setFocus();
    QTest::keyClick(main.Edit1, Qt::Key_H);  // the edit boxes keep their characters
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(recorder.opened.size(), 2);
    EXPECT_EQ(recorder.opened[0], QUrl(HomepageAddress));
}

// The progress label sizes itself to its text exactly as the label's own
// adjustSize would, for every kind of text it may show.
TEST(FormMain, AutoSizedLabelsFitTheirTextAsAdjustSizeDoes)
{
    FormsFixture forms;
    QLabel plain(&forms.Main());
    QLabel framed(&forms.Main());
    framed.setFrameStyle(QFrame::Box);
    framed.setMargin(3);
    const QString texts[] = {"Progress: 0 / 25", "Progress: 11 / 111", "Progress: 1 / 200000",
                             "Progress: 199991 / 200000", "AVAVAV Wo ffi", "\u00c4\u00d6\u00dc \u05d0\u05d1\u05d2",
                             "<b>bold</b>", "two\nlines", "a\ttab", ""};
    for (QLabel* label : {forms.Main().Label3, &plain, &framed}) {
        for (const QString& text : texts) {
            SetAutoSizedText(label, text);
            const QSize fitted = label->size();
            label->adjustSize();
            EXPECT_EQ(fitted, label->size()) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace ferrix

#include "FormMainTest.moc"
