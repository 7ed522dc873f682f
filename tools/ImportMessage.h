#pragma once
// The import's message as the tools print it.
#include "platform/TextFile.h"

#include <QFile>
#include <QString>

namespace korva {

// The loader's message for a data file it could not open shows no data line: the tools name
// the file instead, and say when it opened but holds nothing (an empty file gives no encoding
// to read it in). readPath is where the file was read, when not under its own name. A message
// that already says why (an encoding number Korva does not know) is kept as it is.
inline QString NameUnopenedDataFile(const QString& message, const QString& dataFile, const QString& readPath = {})
{
    if (message.trimmed().contains(QLatin1Char('\n')))
        return message.trimmed();
    QFile file;
    if (OpenRegularFile(file, readPath.isEmpty() ? dataFile : readPath) && file.size() == 0)
        return message.trimmed() + QStringLiteral("\nThe data file \"%1\" is empty.").arg(dataFile);
    return message.trimmed() + QStringLiteral("\nCannot open the data file \"%1\".").arg(dataFile);
}

} // namespace korva
