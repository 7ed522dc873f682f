#pragma once
// The token scanner of the format-script editor (whole-word matching of its replace command).
#include <QString>

namespace korva {

// The token that starts at the 0-based position, its kind, and the position after it; -1
// with an empty token and kind 1000 at or beyond the end of the text.
int getToken(const QString& text, int position, QString& token, int* kind);
// The end of the number that starts at the position; kind 1002 integer, 1003 real.
int getNumber(const QString& text, int position, int* kind, int afterPoint, int inExponent);

} // namespace korva
