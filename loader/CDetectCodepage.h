#pragma once
// Guesses the code page of a data file left at "Auto": the platform's guess narrowed to the
// Japanese and Unicode code pages the program prefers, anything else read as ANSI.
#include "platform/TextFile.h"

#include <QString>

#include <cstdint>
#include <set>

namespace korva {

class CDetectCodepage {
public:
    CDetectCodepage();
    virtual ~CDetectCodepage();
    CDetectCodepage(const CDetectCodepage&) = delete;
    CDetectCodepage& operator=(const CDetectCodepage&) = delete;

    // The code page chosen for the bytes (at most their first 1024 are looked at).
    int DetectCodepage(const char* bytes, int64_t length) const;
    // The code page for the first 1024 bytes of the file; 0 when the file cannot be read or is
    // empty. The result is also kept in encoding until the next call.
    int DetectEncoding(const TInputName& path);

    int ansiCodePage = 0;
    std::set<int> preferred;
    int encoding = 0;
};

} // namespace korva
