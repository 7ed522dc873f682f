#pragma once
// The document header and prolog of the PostScript export, which every page body relies on,
// and the document setup that stands in for the fonts Korva names where an interpreter lacks
// them.
#include <QString>

#include <cstdio>
#include <string>

namespace korva {

// Header, prolog and setup text for a document with the given title.
std::string PostScriptProlog(const QString& title);
// Writes it to the open file; false when the file refused it.
bool WritePostScriptProlog(FILE* file, const QString& title);

} // namespace korva
