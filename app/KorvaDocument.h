#pragma once
// The document state that a ".Korva" file carries. The main window holds one; reading a file
// fills a fresh one, which the caller swaps in only when the read succeeded, so that a failed
// open leaves the open document as it was.
#include "loader/DataStoreRecords.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace korva {

struct KorvaDocument {
    QString DataFile;
    int DataFileEncoding = 0; // 0 "Auto" to 6 "UTF-7"
    QStringList Creator; // written back as read; no command adds any
    QStringList ImportFormat; // the format script
    QStringList ScalarName; // user names of the variables, by variable index
    // Copy of the store's variable descriptions that the frame settings were made for;
    // ScalarInfo holds exactly ScalarInfoCount entries.
    int ScalarInfoCount = 0;
    std::vector<SScalarTable> ScalarInfo;
    DynamicArray<RFrameSetting> FrameSetting;
};

} // namespace korva
