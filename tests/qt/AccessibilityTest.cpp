// What a screen reader learns about the windows through Qt's accessibility interface.
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "FormTesting.h"
#include "app/Settings.h"
#include "chooser/TFormDirChoose.h"
#include "ui/qt/MemoView.h"
#include "ui/qt/QtNative.h"

namespace ferrix {
namespace {

using test::FormsFixture;

// These overloads take the program's controls and forms, map each to its Qt widget through
// WidgetOf and query that widget, so a test can pass a control, a form or a plain QObject alike.
QAccessibleInterface* Accessible(const TControl* control);
QAccessibleInterface* Accessible(const TForm* form);

// Throws instead of returning null, so a widget without an interface fails the test with its
// object name rather than leaving callers to dereference a null pointer.
QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        throw std::runtime_error("no accessible interface for " + object->objectName().toStdString());
    return interface;
}

QAccessibleInterface* Accessible(const TControl* control) { return Accessible(WidgetOf(*control)); }
QAccessibleInterface* Accessible(const TForm* form) { return Accessible(WidgetOf(*form)); }

// Shorthand for the Name text, which most tests below compare.
QString AccessibleName(const TControl* control) { return Accessible(control)->text(QAccessible::Name); }

// Every interface below `root`, depth first.
void CollectDescendants(QAccessibleInterface* root, std::vector<QAccessibleInterface*>& out)
{
    // Null children are skipped together with their subtrees; each child is pushed before its own
    // children, so `out` ends in pre-order.
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i)) {
            out.push_back(child);
            CollectDescendants(child, out);
        }
    }
}

TEST(Accessibility, EveryControlOfTheMainWindowHasItsRoleNameAndState)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    // One row per control: the role, name, focus and checked state a screen reader must get, with
    // the control's own Name traced on failure.
    struct Expected {
        TControl* control;
        QAccessible::Role role;
        QString name;
        bool focusable;
        bool checked;
    } const table[] = {
        {main.GroupBox1, QAccessible::Grouping, "Source and target", false, false},
        {main.Edit1, QAccessible::EditableText, "Source directory", true, false},
        {main.SpeedButton1, QAccessible::Button, "Choose source directory", false, false},
        {main.Edit2, QAccessible::EditableText, "Target directory", true, false},
        {main.SpeedButton2, QAccessible::Button, "Choose target directory", false, false},
        {main.GroupBox2, QAccessible::Grouping, "Options", false, false},
        {main.CheckBox1, QAccessible::CheckBox, "Skip existing files", true, false},
        {main.CheckBox2, QAccessible::CheckBox, "Beep when ready", true, true},
        {main.CheckBox3, QAccessible::CheckBox, "Include subdirectories", true, true},
        {main.CheckBox4, QAccessible::CheckBox, "Log errors to file", true, true},
        {main.Button1, QAccessible::Button, "Copy source to target", true, false},
        {main.SpeedButton3, QAccessible::Button, "Homepage", false, false},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.control->Name());
        QAccessibleInterface* control = Accessible(e.control);
        const QAccessible::State state = control->state();
        EXPECT_EQ(control->role(), e.role);
        EXPECT_EQ(control->text(QAccessible::Name), e.name);
        // QAccessible::State fields are bit-fields, so they are turned into bool before being
        // compared with the table's flags.
        EXPECT_EQ(bool(state.focusable), e.focusable);
        EXPECT_EQ(bool(state.checked), e.checked);
        EXPECT_FALSE(state.disabled);
        EXPECT_FALSE(state.invisible);
    }
    // Both directory fields are read-only, and before any directory is chosen Edit1 gives the text
    // "Choose directory -->" as its value.
    EXPECT_TRUE(Accessible(main.Edit1)->state().readOnly);
    EXPECT_TRUE(Accessible(main.Edit2)->state().readOnly);
    EXPECT_EQ(Accessible(main.Edit1)->text(QAccessible::Value), "Choose directory -->");
    EXPECT_EQ(Accessible(main.SpeedButton3)->text(QAccessible::Description), "Visit my website");
    // Each field's description has to name both keys, F4 and Alt+Down, so a reader can tell how to
    // open the chooser from the keyboard.
    for (const TControl* field : {main.Edit1, main.Edit2}) {  // the keys that open the chooser
        const QString description = Accessible(field)->text(QAccessible::Description);
        EXPECT_TRUE(description.contains("F4") && description.contains("Alt+Down")) << description.toStdString();
    }
    // The form's own interface is named with the window's title, apart from the names of its
    // controls.
    EXPECT_EQ(Accessible(static_cast<TForm*>(&main))->text(QAccessible::Name), "Ferrix 1.0");
}

// Walks every descendant rather than the table, so a control missing from the table is still
// checked for a name.
TEST(Accessibility, NoControlOfTheMainWindowIsNameless)
{
    FormsFixture forms;
    std::vector<QAccessibleInterface*> all;
    CollectDescendants(Accessible(static_cast<TForm*>(&forms.Main())), all);
    int controls = 0;
    for (QAccessibleInterface* item : all) {
        const QAccessible::Role role = item->role();
        // Only buttons, check boxes and editable text are counted; groups, labels and fillers are
        // left out.
        if (role != QAccessible::Button && role != QAccessible::CheckBox && role != QAccessible::EditableText)
            continue;
        ++controls;
        EXPECT_FALSE(item->text(QAccessible::Name).trimmed().isEmpty())
            << item->object()->objectName().toStdString() << " has no accessible name";
    }
    // The table's 12 rows minus its 2 Grouping rows give the 10 controls counted here, so an added
    // or lost control changes the count.
    EXPECT_EQ(controls, 10) << "two fields and their Choose buttons, four check boxes, the copy and homepage buttons";
}

// Nothing in the three windows is nameless but the fillers that only hold others (the
// chooser's panels, the parts of a scroll area) and the log window's status bar, whose
// name is its text, which stays empty: no control, group or part of one.
TEST(Accessibility, NothingInAnyWindowIsNamelessButFillers)
{
    FormsFixture forms;
    // The chooser is built with the main form as its owner and the program directory to start in;
    // it is checked here without being shown.
    TFormDirChoose chooser(&forms.Main(), forms.ProgramDir().Path());
    for (const TForm* form : std::initializer_list<const TForm*>{&forms.Main(), &forms.Log(), &chooser}) {
        std::vector<QAccessibleInterface*> all;
        CollectDescendants(Accessible(form), all);
        for (QAccessibleInterface* item : all) {
            // Client interfaces are the fillers; the log's status bar is matched by identity,
            // because its role alone would not set it apart from a named one.
            if (item->role() == QAccessible::Client || item->object() == WidgetOf(*forms.Log().StatusBar1))
                continue;
            EXPECT_FALSE(item->text(QAccessible::Name).trimmed().isEmpty())
                << "in " << form->ClassName() << ": a nameless " << item->role() << ", "
                << item->object()->metaObject()->className() << " " << item->object()->objectName().toStdString();
            // A Border role inside a window means a bare frame is exposed as a part of its own.
            EXPECT_NE(item->role(), QAccessible::Border) << "no frame inside a window";
        }
    }
}

// The Label relation ties each directory field to the label beside it, which a reader announces
// with the field.
TEST(Accessibility, FieldsAreLabelledByTheirLabels)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    for (auto [field, label] : {std::pair{main.Edit1, main.Label1}, std::pair{main.Edit2, main.Label2}}) {
        const auto labels = Accessible(field)->relations(QAccessible::Label);
        ASSERT_FALSE(labels.empty()) << field->Name();
        // `relations` returns pairs of interface and relation; `first` is the labelling interface,
        // whose object must be the label's widget.
        EXPECT_EQ(labels.front().first->object(), WidgetOf(*label)) << field->Name();
    }
}

TEST(Accessibility, FocusMovesThroughTheControlsInTheLayoutsOrder)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    // The window has to be active first, otherwise no widget has focus and key clicks reach no
    // control.
    ASSERT_TRUE(test::WaitActive(main));
    QStringList announced;
    // Seven presses: the table has exactly seven focusable controls (two fields, four check boxes,
    // the copy button), so each is announced once, in order.
    for (int i = 0; i < 7; ++i) {
        QAccessibleInterface* focused = Accessible(QApplication::focusWidget());
        EXPECT_TRUE(focused->state().focused) << focused->text(QAccessible::Name).toStdString();
        announced << focused->text(QAccessible::Name);
        // The Tab goes to whichever widget has focus now, so focus moves the same way a user's key
        // press moves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(announced, (QStringList{"Source directory", "Target directory", "Skip existing files", "Beep when ready",
                                      "Include subdirectories", "Log errors to file", "Copy source to target"}));
}

// The progress label is named once, "Progress", and gives its text as its value and
// as text to read: a run changes the value, not the name.
TEST(Accessibility, ProgressAndStatusTextsAreReadable)
{
    FormsFixture forms;
    TFormMain& main = forms.Main();
    EXPECT_EQ(Accessible(main.StatusBar1)->role(), QAccessible::StatusBar);
    // Until a run sets text, the status bar's name is the credit line.
    EXPECT_EQ(AccessibleName(main.StatusBar1), CreditLine);
    QAccessibleInterface* progress = Accessible(main.Label3);
    EXPECT_EQ(progress->role(), QAccessible::StaticText);

    // The caption and status text change the way a run changes them.
    main.Label3->SetCaption("Progress: 11 / 25");
    main.StatusBar1->SetSimpleText("Please wait ...");
    // The name stays "Progress" even though the caption now holds the counts.
    EXPECT_EQ(progress->text(QAccessible::Name), "Progress");
    EXPECT_EQ(progress->text(QAccessible::Value), "Progress: 11 / 25");
    QAccessibleTextInterface* text = progress->textInterface();
    ASSERT_NE(text, nullptr);
    // The whole text is read as the range from 0 to characterCount, with the end excluded.
    EXPECT_EQ(text->text(0, text->characterCount()), "Progress: 11 / 25");
    EXPECT_EQ(AccessibleName(main.StatusBar1), "Please wait ...");
}

// The main window and the log window are windows, not dialogs, and no control of the
// main window is its default button; the chooser is a dialog with its default "&Ok".
// Each is modal to a screen reader while it is shown modally.
TEST(Accessibility, TheProgramsWindowsAreWindowsAndTheChooserAModalDialog)
{
    FormsFixture forms;
    QAccessibleInterface* main = Accessible(static_cast<TForm*>(&forms.Main()));
    EXPECT_EQ(main->role(), QAccessible::Window);
    // Shown without ShowModal, the main window is not modal.
    EXPECT_FALSE(main->state().modal);
    std::vector<QAccessibleInterface*> all;
    CollectDescendants(main, all);
    // No descendant of the main window may be a default button, so Enter does not start a copy by
    // surprise.
    for (QAccessibleInterface* item : all)
        EXPECT_FALSE(item->state().defaultButton) << item->text(QAccessible::Name).toStdString();

    // Filled by the dismisser below, in the order the modal windows appear.
    std::vector<std::pair<QAccessible::Role, bool>> seen;  // role and modal state of each modal window
    bool okIsDefault = false;
    // The callback runs for each modal view; views without a form are ignored, and for each form
    // it records the window's role and modal flag while it is up.
    test::ModalDismisser dismisser([&](const test::ModalView& modal) {
        if (!modal.form)
            return false;
        QAccessibleInterface* window = Accessible(modal.form);
        seen.emplace_back(window->role(), window->state().modal);
        // Only the chooser has cmdOk; the log window is left out of this check.
        if (auto* chooser = dynamic_cast<TFormDirChoose*>(modal.form))
            okIsDefault = Accessible(chooser->cmdOk)->state().defaultButton;
        return false;
    });
    // The log is shown modally before the chooser, which makes `seen` hold Window, then Dialog.
    forms.Log().ShowModal();
    TFormDirChoose chooser(&forms.Main(), forms.ProgramDir().Path());
    chooser.ShowModal();
    EXPECT_EQ(seen, (std::vector<std::pair<QAccessible::Role, bool>>{{QAccessible::Window, true},
                                                                     {QAccessible::Dialog, true}}));
    EXPECT_TRUE(okIsDefault);
    // Once it is closed, the log must drop its modal flag.
    EXPECT_FALSE(Accessible(static_cast<TForm*>(&forms.Log()))->state().modal) << "once it is closed";
}

// The chooser's directory list is a tree to a screen reader: each entry open or
// not, its level (and whether it is the current directory) in its description.
TEST(Accessibility, TheChoosersListIsATree)
{
    test::TempDir tmp;
    test::MakeDirs(tmp / "dir/sub");
    TFormDirChoose chooser(nullptr, tmp / "dir");
    chooser.Show();
    ASSERT_TRUE(test::WaitShown(chooser));
    // The list is read only after the chooser has selected the start directory; otherwise the rows
    // could still be filling.
    ASSERT_TRUE(test::PumpUntil([&] { return chooser.SelectedDir == tmp / "dir"; }));

    TDirectoryListBox& list = *chooser.DirectoryListBox1;
    QAccessibleInterface* tree = Accessible(&list);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    std::vector<QAccessibleInterface*> items;
    // Only TreeItem children are kept; any other child the tree exposes is skipped.
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface* child = tree->child(i); child && child->role() == QAccessible::TreeItem)
            items.push_back(child);
    // One tree item per list entry, so items[row] lines up with EntryAt(row).
    ASSERT_EQ(static_cast<int>(items.size()), list.EntryCount());
    for (int row = 0; row < list.EntryCount(); ++row) {
        const TDirectoryListBox::Entry& entry = list.EntryAt(row);
        SCOPED_TRACE(entry.path);
        const QAccessible::State state = items[static_cast<std::size_t>(row)]->state();
        EXPECT_EQ(items[static_cast<std::size_t>(row)]->text(QAccessible::Name), ToQString(entry.text));
        EXPECT_TRUE(state.expandable);
        EXPECT_EQ(bool(state.expanded), entry.open) << "expandable and not expanded: collapsed";
        const QString description = items[static_cast<std::size_t>(row)]->text(QAccessible::Description);
        // Entry levels count from 0 and descriptions from 1: an entry at level 0 ends with "level
        // 1".
        EXPECT_TRUE(description.endsWith(QStringLiteral("level %1").arg(entry.level + 1))) << description.toStdString();
        // Only the row CurrentDirectoryRow returns may start with "current directory".
        EXPECT_EQ(description.startsWith("current directory"), row == list.CurrentDirectoryRow());
    }
}

TEST(Accessibility, TheLogWindowsTextIsReadable)
{
    FormsFixture forms;
    TMemo* memo = forms.Log().Memo1;
    // Two lines read back as "first line\nsecond line": joined by a break, with none after the
    // last.
    memo->AddLine("first line");
    memo->AddLine("second line");
    QAccessibleInterface* area = Accessible(memo);
    EXPECT_EQ(area->role(), QAccessible::EditableText);
    EXPECT_EQ(area->text(QAccessible::Name), "Log");
    EXPECT_TRUE(area->state().readOnly);
    EXPECT_TRUE(area->state().multiLine);
    QAccessibleTextInterface* text = area->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), "first line\nsecond line");
    // The log window and its memo are both named "Log".
    EXPECT_EQ(Accessible(static_cast<TForm*>(&forms.Log()))->text(QAccessible::Name), "Log");
}

// A screen reader asks for the memo's text by offsets (UTF-16 code units over the
// lines joined by line breaks), by boundaries, and for the selection and the cursor.
TEST(Accessibility, TheLogWindowsLinesSelectionAndCursorAreReadable)
{
    FormsFixture forms;
    TMemo* memo = forms.Log().Memo1;
    // The second line has a three-byte and a four-byte UTF-8 sequence, which take one and two
    // UTF-16 units, so "zwei " (5), 1, a space (1) and 2 make 9 units; with its break, that line
    // spans offsets 11 to 21.
    for (const char* line : {"first line", "zwei \xE2\x82\xAC \xF0\x9F\x98\x80", "third"})
        memo->AddLine(line);
    forms.Log().Show();
    ASSERT_TRUE(test::WaitShown(forms.Log()));
    const QString whole = QString::fromUtf8("first line\nzwei \xE2\x82\xAC \xF0\x9F\x98\x80\nthird");
    QAccessibleInterface* area = Accessible(memo);
    QAccessibleTextInterface* text = area->textInterface();
    ASSERT_NE(text, nullptr);
    // 10 + 1 + 9 + 1 + 5 = 26 units in all, the length of `whole`.
    EXPECT_EQ(text->characterCount(), whole.size());
    EXPECT_EQ(area->text(QAccessible::Value), whole);
    // text(6, 15) excludes its end: 9 units, from "line" through the break to "zwei".
    EXPECT_EQ(text->text(6, 15), whole.mid(6, 9));

    enum class Ask { At, Before, After };
    const struct {
        Ask ask;
        int offset;
        QAccessible::TextBoundaryType boundary;
        QString expected;
        int start, end;
    } table[] = {
        {Ask::At, 3, QAccessible::WordBoundary, "first", 0, 5},
        {Ask::At, 10, QAccessible::CharBoundary, "\n", 10, 11},
        {Ask::At, 18, QAccessible::CharBoundary, whole.mid(18, 2), 18, 20},  // the emoji: two units
        {Ask::At, 13, QAccessible::LineBoundary, whole.mid(11, 10), 11, 21},
        {Ask::At, 23, QAccessible::ParagraphBoundary, "third", 21, 26},
        {Ask::Before, 13, QAccessible::LineBoundary, "first line\n", 0, 11},
        {Ask::After, 0, QAccessible::LineBoundary, whole.mid(11, 10), 11, 21},
        {Ask::After, 23, QAccessible::LineBoundary, "", 26, 26},
        {Ask::At, 5, QAccessible::NoBoundary, whole, 0, 26},
    };
    // Each row asks at, before or after its offset; LineBoundary results include the line's break,
    // and asking after the last line gives an empty range at 26.
    for (const auto& row : table) {
        SCOPED_TRACE(row.offset);
        int start = -1, end = -1;
        const QString got = row.ask == Ask::At       ? text->textAtOffset(row.offset, row.boundary, &start, &end)
                            : row.ask == Ask::Before ? text->textBeforeOffset(row.offset, row.boundary, &start, &end)
                                                     : text->textAfterOffset(row.offset, row.boundary, &start, &end);
        EXPECT_EQ(got, row.expected);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }

    // Selection 0 is set from 6 to 15, the same range read above, and the cursor ends at its end,
    // 15.
    text->setSelection(0, 6, 15);
    EXPECT_EQ(static_cast<MemoView*>(WidgetOf(*memo))->SelectedText(), whole.mid(6, 9));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(6, 15));
    EXPECT_EQ(text->cursorPosition(), 15);

    // Ctrl+A from the keyboard replaces the selection with one spanning the whole text, 0 to 26.
    test::TypeLetter('a', memo, test::ControlKey);  // as the user selects
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, static_cast<int>(whole.size())));
    // The first character's rectangle must be real, and its centre must map back to offset 0.
    const QRect place = text->characterRect(0);
    EXPECT_FALSE(place.isEmpty());
    EXPECT_EQ(text->offsetAtPoint(place.center()), 0);
}

}  // namespace
}  // namespace ferrix
