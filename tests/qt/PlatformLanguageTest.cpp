// Qt's own texts follow the user's language: on a German system the standard
// buttons and the fields' context menu are German, while the program's own texts
// stay English. Runs as its own program because the language is fixed when the
// application object starts.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

#include "FormTesting.h"
#include "ui/Application.h"
#include "ui/qt/MemoView.h"
#include "ui/qt/QtNative.h"

namespace ferrix {
namespace {

// Why German platform texts cannot be shown on this machine; empty when they can.
std::string MissingGermanSetup()
{
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::string(messages) != "de_DE.UTF-8")
        return "the locale de_DE.UTF-8 is not available: the test set-up generates it with localedef, "
               "which needs Debian's locales package";
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm";
    if (!QFileInfo::exists(catalog))
        return catalog.toStdString() + " is missing: Qt's translations come with qt6-translations-l10n";
    return {};
}

// The texts of a menu's entries without their shortcut keys.
QStringList EntryTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text().section('\t', 0, 0);
    return texts;
}

class PlatformLanguage : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = MissingGermanSetup(); !reason.empty())
            GTEST_SKIP() << reason;
    }
};

TEST_F(PlatformLanguage, MessageBoxesShowGermanStandardButtons)
{
    test::FormsFixture forms;
    QStringList errorBoxButtons;
    QStringList standardButtons;
    test::ModalDismisser dismisser([&](const test::ModalView&) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        if (box->icon() == QMessageBox::Critical) {
            for (QAbstractButton* button : box->buttons())
                errorBoxButtons << button->text();
            return false;  // dismissed with its OK
        }
        for (QAbstractButton* button : box->buttons())
            standardButtons << button->text();
        box->button(QMessageBox::Cancel)->click();
        return true;
    });
    TApplication::Instance()->ShowException(std::runtime_error("disk full"));
    EXPECT_EQ(errorBoxButtons, QStringList{"OK"});

    // The standard buttons whose German differs from the English.
    QMessageBox box(QMessageBox::Question, "Ferrix 1.0", "?", QMessageBox::Cancel | QMessageBox::Close,
                    WidgetOf(forms.Main()));
    box.exec();
    standardButtons.sort();
    EXPECT_EQ(standardButtons, (QStringList{"Abbrechen", "Schließen"}));
}

TEST_F(PlatformLanguage, TheContextMenusAreGermanAndTheProgramsTextsStayEnglish)
{
    test::FormsFixture forms;
    TFormMain& main = forms.Main();
    const std::unique_ptr<QMenu> menu(static_cast<QLineEdit*>(WidgetOf(*main.Edit1))->createStandardContextMenu());
    EXPECT_EQ(EntryTexts(*menu), (QStringList{"&Kopieren", "Alles auswählen"}));
    const std::unique_ptr<QMenu> logMenu(static_cast<MemoView*>(WidgetOf(*forms.Log().Memo1))->CreateContextMenu());
    EXPECT_EQ(EntryTexts(*logMenu), (QStringList{"&Kopieren", "Alles auswählen"})) << "the log window's menu";

    EXPECT_EQ(main.Caption(), "Ferrix 1.0");
    EXPECT_EQ(main.Label1->Caption(), "Source directory");
    EXPECT_EQ(main.SpeedButton1->Caption(), "Choose");
    EXPECT_EQ(main.CheckBox1->Caption(), "Skip existing files");
    EXPECT_EQ(main.Button1->Caption(), "Copy source to target");
    EXPECT_EQ(forms.Log().Caption(), "Log");
}

}  // namespace
}  // namespace ferrix

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    // A German user: nothing more specific than LANG overrides the language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "de_DE.UTF-8", /*overwrite=*/1);
    testing::InitGoogleTest(&argc, argv);
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return RUN_ALL_TESTS();
}
