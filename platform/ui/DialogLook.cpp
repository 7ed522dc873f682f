/*
 * Gives the settings dialogs a shared window look and fixed size, and builds their rows of closing
 * buttons.
 */
#include "platform/ui/DialogLook.h"

#include <QFont>
#include <QHBoxLayout>
#include <QWidget>

namespace korva {

void ApplyDialogLook(QWidget* form, Qt::WindowFlags titleBar)
{
    // Empty flags leave the form's window flags untouched.
    if (titleBar != Qt::WindowFlags())
        form->setWindowFlags(Qt::Dialog | titleBar);
    QFont dialogFont(QStringLiteral("Tahoma"));
    dialogFont.setPixelSize(11);
    form->setFont(dialogFont);
}

void FixDialogSize(QWidget* form, QSize designed)
{
    // Each dimension takes the larger value: designed 300x200 with a hint of 320x180 gives
    // 320x200.
    form->setFixedSize(designed.expandedTo(form->minimumSizeHint()));
}

} // namespace korva

namespace korva {

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, Qt::Alignment alignment)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    // The first stretch pushes the buttons right; a second one after them centres them.
    if (alignment & Qt::AlignHCenter)
        row->addStretch(1);
    return row;
}

} // namespace korva
