// The form: a top-level window built from its layout, shown normally or modally
// with a modal result. It owns its components; a program's form class refers to
// them by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/Errors.h"
#include "ui/Component.h"
#include "ui/Layout.h"
#include "ui/Native.h"
#include "ui/Object.h"

namespace ferrix {

enum class ModalResult { None, Ok, Cancel };
enum class Cursor { Default, Wait };

class TForm : public TObject {
public:
    // Builds the window and its components from `layout`. `owner`, when given, is
    // the form whose window this one belongs to (a dialog's).
    TForm(TForm* owner, const FormLayout& layout);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    const FormLayout& Layout() const { return layout_; }
    const char* ClassName() const { return layout_.name; }
    TForm* Owner() const { return owner_; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    Size ClientSize() const;

    // The pixels per inch of the display the window is on, which its layout is scaled
    // to (96 where the toolkit scales on its own); the layout's pixels scaled so.
    int Dpi() const;
    int Scaled(int layoutPixels) const { return ScaleDpi(layoutPixels, Dpi()); }
    Rect Scaled(const Rect& layoutRect) const { return ScaleDpi(layoutRect, Dpi()); }

    void Show();
    void Hide();
    bool Visible() const;
    // Closes the window as its close box does.
    void Close();

    // Shows the form modally and returns when it is closed. Returns at once, with
    // Cancel, when the application has been asked to end.
    ModalResult ShowModal();
    // Ends a modal showing with `result`.
    void SetModalResult(ModalResult result);

    // The window's own cursor.
    Cursor GetCursor() const;
    void SetCursor(Cursor cursor);

    // The component named `name`. Throws Error when there is none of that kind.
    template <class T>
    T* Find(std::string_view name) const
    {
        if (auto* found = dynamic_cast<T*>(FindComponent(name)))
            return found;
        throw Error("Form " + std::string(layout_.name) + " has no such component: " + std::string(name));
    }
    TComponent* FindComponent(std::string_view name) const;
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }
    // The control that has the keyboard focus, if it is one of this form's.
    TControl* ActiveControl() const;

    // Runs `call` once the events already waiting have been handled, unless the
    // form is gone by then.
    void Post(std::function<void()> call);

    // Every paint of the window; each time it is shown.
    TNotifyEvent OnPaint;
    TNotifyEvent OnShow;

    // The forms that exist, oldest first.
    static const std::vector<TForm*>& All();

    NativeForm& Native() const { return *native_; }
    // The back end: the window was painted, shown, closed by the user, resized.
    void Painted() { Raise(OnPaint, this); }
    void Shown() { Raise(OnShow, this); }
    void Closed();
    void Realign();
    // The back end: the window moved to a display of another density, from `oldDpi`,
    // and its controls are back at their scaled layout places; aligns them anew.
    void DpiChanged(int oldDpi);

private:
    void Build();
    void AlignChildren(TControl* parent, Rect area);
    void RunModal();  // the back end: shows the window modally until EndModal
    void EndModal();  // the back end: ends a modal showing (hides the window)

    TForm* owner_;
    const FormLayout& layout_;
    NativePtr<NativeForm> native_;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<int> rightGaps_;  // per component: its distance to the parent's right edge
    ModalResult result_ = ModalResult::None;
};

}  // namespace ferrix
