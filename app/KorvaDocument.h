#pragma once
// The document state that a ".Korva" file carries. The main window holds one; reading a file
// fills a fresh one, which the caller swaps in only when the read succeeded, so that a failed
// open leaves the open document as it was.
#include "loader/ImportDocument.h"
#include "platform/DynamicArray.h"
#include "plots/RFrameSetting.h"

#include <QStringList>

namespace korva {

struct KorvaDocument : ImportDocument {
    QStringList Creator; // written back as read; no command adds any
    DynamicArray<RFrameSetting> FrameSetting;
};

} // namespace korva
