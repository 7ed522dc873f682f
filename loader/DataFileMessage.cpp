/*
 * Appends to a loader message a line naming the data file, saying it is empty or cannot be opened.
 */
#include "loader/DataFileMessage.h"

#include "platform/FileNames.h"
#include "platform/TextFile.h"

#include <QFile>

namespace korva {

QString NameUnopenedDataFile(const QString& message, const TInputName& dataFile)
{
    // A message already spanning several lines after trimming is returned unchanged.
    if (message.trimmed().contains(QLatin1Char('\n')))
        return message.trimmed();
    QFile file;
    // Only a file that opens with size 0 counts as empty; a failed open falls through to the next
    // line.
    if (OpenRegularFile(file, dataFile) && file.size() == 0)
        return message.trimmed() + QStringLiteral("\nThe data file \"%1\" is empty.").arg(ShownName(dataFile.path));
    return message.trimmed() + QStringLiteral("\nCannot open the data file \"%1\".").arg(ShownName(dataFile.path));
}

} // namespace korva
