#pragma once
#include <QSize>
#include <Qt>

#include <initializer_list>

class QHBoxLayout;
class QWidget;

namespace korva {

// The settings dialogs' common look: a dialog window with the given title-bar buttons, in the
// dialogs' own font (Tahoma, 11 pixels, mapped to an installed family at start-up).
void ApplyDialogLook(QWidget* form, Qt::WindowFlags titleBar);

// Fixes a laid-out dialog at its designed client size, or larger where its contents need more
// room (a wider font, longer texts).
void FixDialogSize(QWidget* form, QSize designed);

// A dialog's row of closing buttons, at its right or, with Qt::AlignHCenter, centred.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, Qt::Alignment alignment = Qt::AlignRight);

} // namespace korva
