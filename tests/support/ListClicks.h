#pragma once
// Real mouse clicks on list lines and their check marks, at the places a user would click.
#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace korva::testing {

// The middle of line `row`'s text, right of any check mark.
inline QPoint LinePoint(QListWidget* list, int row)
{
    const QRect line = list->visualItemRect(list->item(row));
    return QPoint(line.left() + line.width() * 2 / 3, line.center().y());
}

// The middle of line `row`'s check mark.
inline QPoint CheckMarkPoint(QListWidget* list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(list->item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = list->item(row)->text();
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
}

inline void ClickLine(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, LinePoint(list, row));
}

inline void ClickCheckMark(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckMarkPoint(list, row));
}

// Opens a drop-down list and clicks entry `index` in it, as a user chooses an entry.
inline void ChooseEntry(QComboBox* box, int index)
{
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QModelIndex entry = view->model()->index(index, box->modelColumn(), box->rootModelIndex());
    view->scrollTo(entry);
    // The middle of the entry's visible part: an entry can be wider than a narrow list.
    const QPoint at = view->visualRect(entry).intersected(view->viewport()->rect()).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

} // namespace korva::testing
