/*
 * Builds each form's components from its layout, keeps a process-wide list of live forms, runs
 * modal showing with a result, and places controls by alignment and right anchoring. The
 * constructor creates the native window, registers the form, then builds. Build makes each
 * component in layout order, attaches its native control, then realigns. rightGaps_ keeps each
 * right-anchored control's distance to its parent's right edge, measured at its first alignment
 * and rescaled when the DPI changes.
 */
#include "ui/Form.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/Buttons.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/StatusBar.h"
#include "ui/Timer.h"

namespace ferrix {

namespace {

// A function-local static exists before any form registers, whatever the order of static
// initialization.
std::vector<TForm*>& LiveForms()
{
    static std::vector<TForm*> forms;
    return forms;
}

std::unique_ptr<TComponent> NewComponent(TForm& form, const ControlSpec& spec, TControl* parent)
{
    switch (spec.kind) {
    case ControlKind::Label: return std::make_unique<TLabel>(form, spec, parent);
    case ControlKind::Edit: return std::make_unique<TEdit>(form, spec, parent);
    case ControlKind::Button: return std::make_unique<TButton>(form, spec, parent);
    case ControlKind::SpeedButton: return std::make_unique<TSpeedButton>(form, spec, parent);
    case ControlKind::CheckBox: return std::make_unique<TCheckBox>(form, spec, parent);
    case ControlKind::GroupBox: return std::make_unique<TGroupBox>(form, spec, parent);
    case ControlKind::Panel: return std::make_unique<TPanel>(form, spec, parent);
    case ControlKind::StatusBar: return std::make_unique<TStatusBar>(form, spec, parent);
    case ControlKind::Memo: return std::make_unique<TMemo>(form, spec, parent);
    case ControlKind::Timer: return std::make_unique<TTimer>(form, spec);
    case ControlKind::DriveComboBox: return std::make_unique<TDriveComboBox>(form, spec, parent);
    case ControlKind::DirectoryListBox: return std::make_unique<TDirectoryListBox>(form, spec, parent);
    }
    // Reached only for a kind value outside the listed cases.
    throw Error("Control " + std::string(spec.name) + " is of no known kind");
}

}  // namespace

TComponent::TComponent(TForm& form, const ControlSpec& spec) : form_(form), spec_(spec), name_(spec.name) {}

TComponent::~TComponent() = default;

TForm::TForm(TForm* owner, const FormLayout& layout) : owner_(owner), layout_(layout)
{
    native_ = CreateNativeForm(*this, owner, layout);
    LiveForms().push_back(this);
    // A constructor that throws never runs the destructor, so the form leaves the live list here
    // before the exception goes on.
    try {
        Build();
    } catch (...) {
        std::erase(LiveForms(), this);
        throw;
    }
}

// The components go before the window, so that no native event reaches a
// component that is already gone.
TForm::~TForm()
{
    std::erase(LiveForms(), this);
    while (!components_.empty())
        components_.pop_back();
}

const std::vector<TForm*>& TForm::All() { return LiveForms(); }

// Makes every component of the layout, each inside its parent, then places them.
void TForm::Build()
{
    for (const ControlSpec& spec : layout_.controls) {
        TControl* parent = nullptr;
        // The parent is looked up only among components already built, so it must come before its
        // child in the layout and be a control.
        if (spec.parent && !(parent = dynamic_cast<TControl*>(FindComponent(spec.parent))))
            throw Error("Control " + std::string(spec.name) + " names no parent control " + spec.parent);
        std::unique_ptr<TComponent> component = NewComponent(*this, spec, parent);
        component->native_ = CreateNativeComponent(*component, spec);
        component->Created();
        components_.push_back(std::move(component));
    }
    // -1 marks a gap not yet measured; AlignChildren measures it on first use.
    rightGaps_.assign(components_.size(), -1);
    FinishNativeForm(*this, layout_);
    Realign();
}

TComponent* TForm::FindComponent(std::string_view name) const
{
    for (const auto& component : components_)
        if (component->Name() == name)
            return component.get();
    return nullptr;
}

TControl* TForm::ActiveControl() const
{
    for (const auto& component : components_)
        if (auto* control = dynamic_cast<TControl*>(component.get()); control && control->Focused())
            return control;
    return nullptr;
}

ModalResult TForm::ShowModal()
{
    // After Terminate, a modal show returns Cancel at once without opening.
    if (const TApplication* application = TApplication::Instance(); application && application->Terminated())
        return ModalResult::Cancel;
    result_ = ModalResult::None;
    RunModal();
    // A result still None when RunModal returns is reported as Cancel.
    return result_ == ModalResult::None ? ModalResult::Cancel : result_;
}

void TForm::SetModalResult(ModalResult result)
{
    result_ = result;
    // Setting None only clears the result; any other value ends the modal loop.
    if (result != ModalResult::None)
        EndModal();
}

// A closed window is a Cancel; closing the main form ends the program.
void TForm::Closed()
{
    SetModalResult(ModalResult::Cancel);
    if (TApplication* application = TApplication::Instance(); application && application->MainForm() == this)
        application->Terminate();
}

void TForm::DpiChanged(int oldDpi)
{
    // Only measured gaps are rescaled from the old DPI to the current one; unmeasured ones are
    // later measured at the new scale.
    for (int& gap : rightGaps_)
        if (gap >= 0)
            gap = ScaleDpi(gap, Dpi(), oldDpi);
    Realign();
}

void TForm::Realign()
{
    const Size client = ClientSize();
    AlignChildren(nullptr, {0, 0, client.width, client.height});
}

// Places the children of `parent` (nullptr: the form) in `area`: those aligned to the
// top or the bottom along that edge in layout order, then one aligned to the client
// into the rest; a control anchored to the right keeps its distance to the right edge.
void TForm::AlignChildren(TControl* parent, Rect area)
{
    const int width = area.width;
    std::vector<std::pair<std::size_t, TControl*>> children;
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (auto* control = dynamic_cast<TControl*>(components_[i].get()); control && control->Parent() == parent)
            children.emplace_back(i, control);
    // Example: area 0,0,400,300 with a top child of height 20, then a bottom child of height 30.
    // Top gets 0,0,400,20. Bottom gets 0,270,400,30. The rest, 0,20,400,250, is what a
    // client-aligned child fills.
    for (auto [index, child] : children) {
        const int height = Scaled(child->Spec().bounds).height;
        if (child->Spec().align == Align::Top) {
            child->SetBounds({area.left, area.top, area.width, height});
            area.top += height;
            area.height -= height;
        } else if (child->Spec().align == Align::Bottom) {
            child->SetBounds({area.left, area.Bottom() - height, area.width, height});
            area.height -= height;
        }
    }
    for (auto [index, child] : children) {
        if (child->Spec().align == Align::Client) {
            child->SetBounds(area);
        } else if (child->Spec().options & AnchorRight) {
            // Example: parent width 400 and scaled layout right edge 380 give a gap of 20. At
            // width 500, left becomes 500-20-width.
            if (rightGaps_[index] < 0)
                rightGaps_[index] = width - Scaled(child->Spec().bounds).Right();
            Rect bounds = child->Bounds();
            bounds.left = width - rightGaps_[index] - bounds.width;
            child->SetBounds(bounds);
        }
        // Recurses so each child's children are placed inside its client rectangle once the child
        // has its final bounds.
        AlignChildren(child, child->ClientRect());
    }
}

}  // namespace ferrix
