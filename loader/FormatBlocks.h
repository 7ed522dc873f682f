#pragma once
// Format scripts kept as text blocks: a line "\BEGIN" with the description as comma-separated
// text, the script's lines, and a line "\END". The built-in formats and the user's format
// library are read by the same rules.
#include <QString>
#include <QStringList>

#include <vector>

namespace korva {

struct FormatBlock {
    QString description;
    QStringList lines;
};

// Splits a text at CR LF, LF or CR; a line break at the very end starts no further line.
QStringList SplitScriptLines(const QString& text);

// The items of one line of comma-separated text: blanks and control characters separate items
// as a comma does; an item in double quotes may hold them, a doubled quote standing for one.
QStringList SplitCommaText(const QString& line);

// Every block of the lines, in order. A block left open at the end still counts, so nothing
// the user wrote is lost.
std::vector<FormatBlock> ReadFormatBlocks(const QStringList& lines);

// The built-in format scripts, in their fixed order.
QString BuiltinFormatText();
std::vector<FormatBlock> BuiltinFormats();

} // namespace korva
