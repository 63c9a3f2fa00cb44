/*
 * Builds the log window from a static layout: a status bar docked at the bottom and a read-only
 * memo filling the rest, which the constructor looks up by name after the base form creates them.
 */
#include "log/TFormLog.h"

namespace ferrix {

TFormLog* FormLog = nullptr;

namespace {

// The memo's height of 316 plus the bar's 19 gives the client height of 335.
constexpr ControlSpec kControls[] = {
    {.kind = ControlKind::StatusBar, .name = "StatusBar1", .bounds = {0, 316, 445, 19}, .align = Align::Bottom},
    {.kind = ControlKind::Memo,
     .name = "Memo1",
     .bounds = {0, 0, 445, 316},
     .options = ReadOnly | WordWrap | ScrollBars | ShowLastLine,
     .align = Align::Client,
     .accessibleName = "Log"},
};

constexpr FormLayout kLayout = {
    .name = "TFormLog",
    .caption = "Log",
    .clientSize = {445, 335},
    .border = BorderStyle::Sizeable,
    .controls = kControls,
    .programIcon = true,
};

}  // namespace

const FormLayout& TFormLog::Design() { return kLayout; }

TFormLog::TFormLog(TForm* owner)
    : TForm(owner, Design()), StatusBar1(Find<TStatusBar>("StatusBar1")), Memo1(Find<TMemo>("Memo1"))
{
}

}  // namespace ferrix
