#pragma once
// Finding the program's dialogs the way a user sees them: the modal dialog open now, and
// whether a dialog of a kind is still around once its command has returned.
#include <QApplication>
#include <QWidget>

namespace korva {

// The modal dialog on top when it is a Dialog, else null.
template <class Dialog> Dialog* ModalDialog() { return dynamic_cast<Dialog*>(QApplication::activeModalWidget()); }

// Whether any window of the application is a Dialog.
template <class Dialog> bool DialogExists()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (dynamic_cast<Dialog*>(window) != nullptr)
            return true;
    }
    return false;
}

} // namespace korva
