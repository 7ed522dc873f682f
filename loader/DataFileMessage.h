#pragma once
// The import's message for a data file that could not be opened, as the window, the data loader
// dialog and the tools show it.
#include "platform/TextFile.h"

#include <QString>

namespace korva {

// The loader's message for a data file it could not open shows no data line: this names the
// file instead, and says when it opened but holds nothing (an empty file gives no encoding to
// read it in), looked at where the import read it. A message that already says why (an encoding
// number Korva does not know) is kept as it is.
QString NameUnopenedDataFile(const QString& message, const TInputName& dataFile);

} // namespace korva
