// The pictures of docs/styles/: the main window and the chooser under the Qt style
// the environment chooses (QT_STYLE_OVERRIDE), the source field holding a path with
// underscores and descenders. Writes <directory>/<style>-main-window.png and
// <style>-chooser.png; run by hand, e.g. for each of Fusion, Windows, Adwaita-Dark:
//   QT_QPA_PLATFORM=offscreen QT_STYLE_OVERRIDE=Adwaita-Dark build/tests/style_pictures docs/styles
#include <QApplication>
#include <QPixmap>
#include <QStyle>
#include <iostream>

#include "FormTesting.h"
#include "app/Settings.h"
#include "chooser/TFormDirChoose.h"
#include "ui/Application.h"
#include "ui/qt/QtNative.h"

namespace ferrix::test {
namespace {

bool Save(QWidget* window, const QString& path)
{
    const bool saved = window->grab().save(path);
    std::cout << (saved ? "wrote " : "cannot write ") << path.toStdString() << std::endl;
    return saved;
}

int Run(const QString& directory)
{
    FormsFixture forms;
    TempDir tmp;
    const std::string source = tmp / "my_photos/gjpqy_2024";
    MakeDirs(source);
    MakeDirs(tmp / "my_photos/backup_copy");
    forms.SetFields(source, PlaceholderText);
    forms.Main().Show();
    const QString prefix = directory + "/" + QApplication::style()->name() + "-";
    bool saved = Save(WidgetOf(forms.Main()), prefix + "main-window.png");
    TFormDirChoose chooser(&forms.Main(), source);
    chooser.Show();
    WidgetOf(chooser)->grab();  // its first paint places the tree at its directory
    QApplication::processEvents();
    saved = Save(WidgetOf(chooser), prefix + "chooser.png") && saved;
    return saved ? 0 : 1;
}

}  // namespace
}  // namespace ferrix::test

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: style_pictures DIRECTORY\n";
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);
    ferrix::TApplication application({"Ferrix", "1.0.0.0", "The Ferrix developers", "org.example.ferrix"});
    return ferrix::test::Run(directory);
}
