#pragma once
// The program's numbered screen cursors: 1 pan, 2 pan while dragging, 3 zoom in, 4 zoom out.
// The main window registers them from the program's resources at start-up; until then each
// number has a standard shape.
#include <QCursor>

namespace korva {

void RegisterScreenCursor(int number, const QCursor& cursor);
QCursor ScreenCursor(int number);

} // namespace korva
