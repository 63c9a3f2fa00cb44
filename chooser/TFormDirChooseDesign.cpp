// The directory chooser's layout.
#include "chooser/TFormDirChoose.h"

namespace ferrix {

namespace {

// Parents are named by string and listed before their children. Panel1 takes the top 49 pixels and
// Panel2 the bottom 42, starting at 350, which is 392 minus 42. Panel3 fills what lies between.
// The buttons are anchored right: OK ends at 335 and Cancel at 414, 6 pixels inside the 420-pixel
// width.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::Panel, .name = "Panel1", .bounds = {0, 0, 420, 49}, .align = Align::Top},
    {.kind = ControlKind::GroupBox, .name = "GroupBox1", .parent = "Panel1", .caption = "Drive", .align = Align::Client},
    {.kind = ControlKind::DriveComboBox,
     .name = "DriveComboBox1",
     .parent = "GroupBox1",
     .bounds = {8, 20, 233, 21},
     .accessibleName = "Drive"},
    {.kind = ControlKind::Panel, .name = "Panel2", .bounds = {0, 350, 420, 42}, .align = Align::Bottom},
    {.kind = ControlKind::Button,
     .name = "cmdOk",
     .parent = "Panel2",
     .bounds = {260, 8, 75, 25},
     .caption = "&Ok",
     .options = DefaultButton | AnchorRight},
    {.kind = ControlKind::Button,
     .name = "cmdCancel",
     .parent = "Panel2",
     .bounds = {339, 8, 75, 25},
     .caption = "&Cancel",
     .options = CancelButton | AnchorRight},
    {.kind = ControlKind::Panel, .name = "Panel3", .align = Align::Client},
    {.kind = ControlKind::GroupBox, .name = "GroupBox2", .parent = "Panel3", .caption = "Path", .align = Align::Client},
    {.kind = ControlKind::DirectoryListBox,
     .name = "DirectoryListBox1",
     .parent = "GroupBox2",
     .align = Align::Client,
     .accessibleName = "Path"},
};

// Focus moves from the drive selector to the two buttons and then to the directory list.
constexpr const char* kTabOrder[] = {"DriveComboBox1", "cmdOk", "cmdCancel", "DirectoryListBox1"};

// The client size matches the panels: 420 wide and 392 high.
constexpr FormLayout kLayout = {
    .name = "TFormDirChoose",
    .caption = "Choose directory",
    .clientSize = {420, 392},
    .border = BorderStyle::Dialog,
    .controls = kControls,
    .tabOrder = kTabOrder,
};

}  // namespace

// Returns a reference to a constexpr object of namespace scope, valid for the program's whole
// lifetime.
const FormLayout& TFormDirChoose::Design() { return kLayout; }

}  // namespace ferrix
