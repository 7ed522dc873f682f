#pragma once
// A modal dialog that lives for one scope, and meanwhile, when a sub-dialog needs it, is
// reachable through its global instance pointer (Form2). However the scope ends, an exception
// included, the dialog is destroyed and then the pointer cleared, in that order.
#include <memory>
#include <utility>

namespace korva {

template <class Dialog> class TScopedDialog {
public:
    // Constructs the dialog from args, then points instance at it.
    template <class... Args>
    explicit TScopedDialog(Dialog*& instance, Args&&... args)
        : instance_(&instance)
        , dialog_(std::make_unique<Dialog>(std::forward<Args>(args)...))
    {
        *instance_ = dialog_.get();
    }
    // Constructs the dialog from args; no global points at it.
    template <class... Args>
    explicit TScopedDialog(std::in_place_t, Args&&... args)
        : dialog_(std::make_unique<Dialog>(std::forward<Args>(args)...))
    {
    }
    ~TScopedDialog()
    {
        Dialog* const dialog = dialog_.get();
        dialog_.reset();
        if (instance_ && *instance_ == dialog)
            *instance_ = nullptr;
    }
    TScopedDialog(const TScopedDialog&) = delete;
    TScopedDialog& operator=(const TScopedDialog&) = delete;

    Dialog& operator*() { return *dialog_; }
    Dialog* operator->() { return dialog_.get(); }

    // Shows the dialog modally; its result code.
    int Exec() { return dialog_->exec(); }

private:
    Dialog** instance_ = nullptr;
    std::unique_ptr<Dialog> dialog_;
};

} // namespace korva
