#pragma once
// The part of a document that the data loader dialog settles: which file is imported, how, with
// which script, and the variable descriptions and names the document was made for.
#include "loader/DataStoreRecords.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korva {

struct ImportDocument {
    QString DataFile;
    int DataFileEncoding = 0; // 0 "Auto" to 6 "UTF-7"
    QStringList ImportFormat; // the format script
    QStringList ScalarName; // user names of the variables, by variable index
    // Copy of the store's variable descriptions that the frame settings were made for;
    // ScalarInfo holds exactly ScalarInfoCount entries.
    int ScalarInfoCount = 0;
    std::vector<SScalarTable> ScalarInfo;
};

} // namespace korva
