// The Qt back end's own widgets for the controls that Qt does not have as they are.
#pragma once

class QWidget;

namespace ferrix {

class TDirectoryListBox;
class TDriveComboBox;
class TMemo;
struct NativeComponent;

QWidget* CreateDriveComboWidget(TDriveComboBox& control, NativeComponent& native, QWidget* parent);
QWidget* CreateDirectoryListWidget(TDirectoryListBox& control, NativeComponent& native, QWidget* parent);
QWidget* CreateMemoWidget(TMemo& control, QWidget* parent);

}  // namespace ferrix
