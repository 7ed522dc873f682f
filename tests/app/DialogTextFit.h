#pragma once
// Whether a dialog shows its texts whole: its title fits its width, and no label, button, box,
// group title or combo entry is cut by its control or by the window around it; and every
// control lies inside the control that holds it, clear of its neighbours.
#include "platform/ui/DialogControls.h"
#include "support/DialogLayout.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace korva::test {

// Room a window title needs beside its text: the window's icon, its close button and margins;
// a title bar without buttons needs the margins only.
inline constexpr int kTitleBarRoom = 96;
inline constexpr int kBareTitleBarRoom = 16;

inline int TitleBarRoom(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const bool bare = flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowSystemMenuHint)
        && !flags.testFlag(Qt::WindowCloseButtonHint);
    return bare ? kBareTitleBarRoom : kTitleBarRoom;
}

inline int TextWidth(const QWidget* w, const QString& text)
{
    QString plain = text;
    plain.remove(u'&');
    return w->fontMetrics().horizontalAdvance(plain);
}

// The width a control needs to show its text whole; 0 for controls without a text of their own.
inline int NeededWidth(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText
            || label->text().contains(u'<'))
            return 0;
        return label->sizeHint().width();
    }
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        if (push->text().isEmpty())
            return 0;
        // Not the style's minimum button width: only the text and the button's frame.
        const QStyle* style = push->style();
        return TextWidth(push, push->text()) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push)
            + (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
    }
    if (auto* tool = qobject_cast<QToolButton*>(w))
        return tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly
            ? 0
            : TextWidth(tool, tool->text()) + 4;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) // check boxes and radio buttons
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty())
            return 0;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.lineWidth = 1;
        const QRect label
            = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        return label.left() + TextWidth(group, group->title()) + 4;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (qobject_cast<TOwnerDrawComboBox*>(combo))
            return 0; // drawn samples, not texts
        int text = 0;
        if (combo->isEditable())
            text = TextWidth(combo, combo->currentText()); // a font list: the chosen face
        else
            for (int i = 0; i < combo->count(); ++i)
                text = std::max(text, TextWidth(combo, combo->itemText(i)));
        if (text == 0)
            return 0;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field
            = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return combo->width() - field.width() + text + 2;
    }
    return 0;
}

// What does not fit in the window: one line per control.
inline QStringList Misfits(QWidget* window)
{
    QStringList found;
    const int title
        = QFontMetrics(QApplication::font()).horizontalAdvance(window->windowTitle()) + TitleBarRoom(window);
    if (!window->windowTitle().isEmpty() && window->width() < title)
        found << QStringLiteral("title \"%1\": %2 < %3").arg(window->windowTitle()).arg(window->width()).arg(title);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->parentWidget() || !w->isVisibleTo(window))
            continue;
        const QString name
            = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        const int needed = NeededWidth(w);
        if (needed > w->width())
            found << QStringLiteral("%1 \"%2\": %3 < %4")
                         .arg(name,
                             qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                 : qobject_cast<QLabel*>(w)    ? qobject_cast<QLabel*>(w)->text()
                                 : qobject_cast<QGroupBox*>(w) ? qobject_cast<QGroupBox*>(w)->title()
                                 : qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w)->currentText()
                                                               : QString())
                         .arg(w->width())
                         .arg(needed);
        // A control with a text lies inside the control that holds it.
        if (needed > 0 && !w->parentWidget()->rect().contains(w->geometry()))
            found << QStringLiteral("%1 outside its parent").arg(name);
    }
    return found;
}

// Runs check on the modal window that open shows, then closes it.
inline void OnModal(const std::function<void()>& open, const std::function<void(QWidget*)>& check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        seen = true;
        check(window);
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
    open();
    EXPECT_TRUE(seen);
}

struct FitCase {
    const char* name;
    std::function<void(const std::function<void(QWidget*)>&)> open;
};

// Opens the modal dialog that open shows, as a case's window.
inline std::function<void(const std::function<void(QWidget*)>&)> ModalOpener(std::function<void()> open)
{
    return [open](const std::function<void(QWidget*)>& check) { OnModal(open, check); };
}

// Opens the case's windows and finds each one's texts whole.
inline void CheckFitCase(const FitCase& c)
{
    SCOPED_TRACE(c.name);
    int checked = 0;
    c.open([&](QWidget* window) {
        ++checked;
        const QStringList misfits = Misfits(window) + testing::LayoutFaults(window);
        EXPECT_TRUE(misfits.isEmpty()) << window->windowTitle().toStdString() << ":\n"
                                       << misfits.join(u'\n').toStdString();
    });
    EXPECT_GT(checked, 0);
}

} // namespace korva::test
