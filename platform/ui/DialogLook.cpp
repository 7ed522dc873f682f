#include "platform/ui/DialogLook.h"

#include <QFont>
#include <QWidget>

namespace korva {

void ApplyDialogLook(QWidget* form, Qt::WindowFlags titleBar)
{
    if (titleBar != Qt::WindowFlags())
        form->setWindowFlags(Qt::Dialog | titleBar);
    QFont dialogFont(QStringLiteral("Tahoma"));
    dialogFont.setPixelSize(11);
    form->setFont(dialogFont);
}

void FixDialogSize(QWidget* form, QSize designed)
{
    form->setFixedSize(designed.expandedTo(form->minimumSizeHint()));
}

} // namespace korva
