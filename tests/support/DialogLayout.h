#pragma once
// What a user sees of a dialog's arrangement: every control shown whole inside the control
// that holds it, no control covering another, and where Tab takes the focus.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace korva::testing {

// The control's object name, else its class with its caption.
inline QString ControlName(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(w))
        text = group->title();
    const QString name = QString::fromLatin1(w->metaObject()->className());
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text);
}

// Controls whose insides are their own business (scroll bars and viewports, a combo's edit).
inline bool ComposedControl(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w);
}

// One line per control that sticks out of its parent or overlaps a sibling, or that is
// squeezed to nothing.
inline QStringList LayoutFaults(QWidget* window)
{
    QStringList found;
    std::vector<QWidget*> containers {window};
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->isWindow() && w->isVisibleTo(window) && !ComposedControl(w))
            containers.push_back(w);
    for (QWidget* parent : containers) {
        std::vector<QWidget*> shown;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisibleTo(window))
                shown.push_back(w);
        for (size_t i = 0; i < shown.size(); ++i) {
            QWidget* w = shown[i];
            if (w->width() <= 0 || w->height() <= 0)
                found << QStringLiteral("%1 has no room").arg(ControlName(w));
            if (!parent->rect().contains(w->geometry()))
                found << QStringLiteral("%1 outside %2").arg(ControlName(w), ControlName(parent));
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (w->geometry().intersects(shown[j]->geometry()))
                    found << QStringLiteral("%1 overlaps %2").arg(ControlName(w), ControlName(shown[j]));
        }
    }
    return found;
}

// The controls Tab visits from `first`, in order, until it comes back to one already visited.
inline std::vector<QWidget*> TabWalk(QWidget* first)
{
    std::vector<QWidget*> visited;
    first->setFocus(Qt::TabFocusReason);
    QWidget* current = first->window()->focusWidget();
    while (current != nullptr && std::find(visited.begin(), visited.end(), current) == visited.end()) {
        visited.push_back(current);
        QTest::keyClick(current, Qt::Key_Tab);
        current = current->window()->focusWidget();
    }
    return visited;
}

// Only the controls of `wanted`, in the order Tab visits them.
inline std::vector<QWidget*> TabOrderOf(const std::vector<QWidget*>& walk, const std::vector<QWidget*>& wanted)
{
    std::vector<QWidget*> order;
    for (QWidget* w : walk)
        if (std::find(wanted.begin(), wanted.end(), w) != wanted.end())
            order.push_back(w);
    return order;
}

} // namespace korva::testing
