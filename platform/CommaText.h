#pragma once
// A string list as one line of comma-separated text, the form documents and the format library
// store records in. Items holding a blank, a control character, a comma or a double quote are
// put in double quotes with inner quotes doubled.
#include <QString>
#include <QStringList>

namespace korva {

// Items joined with commas; a list of exactly one empty item gives "\"\"".
QString ToCommaText(const QStringList& items);

// The items of a line. Characters 1 to 32 are skipped around items and commas; a quoted item
// runs to the next lone quote (or the end of the line); an unquoted one stops at a character
// 1 to 32 or a comma. Two commas give an empty item, as does a comma that ends the line; an
// empty or blank line gives no item.
QStringList FromCommaText(const QString& line);

} // namespace korva
