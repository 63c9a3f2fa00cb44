// The drive selector on Qt: a combo box of the drive entries.
#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>

#include "ui/DriveComboBox.h"
#include "ui/qt/QtNative.h"
#include "ui/qt/QtWidgets.h"

namespace ferrix {

QWidget* CreateDriveComboWidget(TDriveComboBox& control, NativeComponent& native, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->view()->setAccessibleName(ToQString(control.Spec().accessibleName));  // its drop-down list
    native.connections.push_back(
        QObject::connect(box, &QComboBox::currentIndexChanged, [&control](int index) { control.EntryChosen(index); }));
    return box;
}

void TDriveComboBox::ShowEntries()
{
    auto* box = static_cast<QComboBox*>(WidgetOf(*this));
    const QSignalBlocker quiet(box);  // the program's own selection is no pick of the user's
    box->clear();
    for (const ferrix::Drive& drive : drives_)
        box->addItem(ToQString(EntryText(drive)));
    box->setCurrentIndex(selected_);
}

void TDriveComboBox::ShowSelection()
{
    auto* box = static_cast<QComboBox*>(WidgetOf(*this));
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(selected_);
}

}  // namespace ferrix
