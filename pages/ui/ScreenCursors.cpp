/*
 * A process-wide table of cursors by number: a registered cursor wins, and otherwise numbers 1 to
 * 4 get standard Qt shapes and any other number the arrow.
 */
#include "pages/ui/ScreenCursors.h"

#include <map>

namespace korva {

namespace {

std::map<int, QCursor>& Registered()
{
    static std::map<int, QCursor> cursors;
    return cursors;
}

} // namespace

// Registering a number again replaces its cursor.
void RegisterScreenCursor(int number, const QCursor& cursor) { Registered()[number] = cursor; }

QCursor ScreenCursor(int number)
{
    const auto it = Registered().find(number);
    if (it != Registered().end())
        return it->second;
    switch (number) {
    case 1:
        return QCursor(Qt::OpenHandCursor);
    case 2:
        return QCursor(Qt::ClosedHandCursor);
    case 3:
    case 4:
        return QCursor(Qt::CrossCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

} // namespace korva
