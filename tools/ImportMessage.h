#pragma once
// The import's message as the tools print it.
#include <QString>

namespace korva {

// The loader's message for a data file that could not be opened shows no data line: the tools
// name the file instead.
inline QString NameUnopenedDataFile(const QString& message, const QString& dataFile)
{
    return message.trimmed() + QStringLiteral("\nCannot open the data file \"%1\".").arg(dataFile);
}

} // namespace korva
