#pragma once
// The document header and prolog of the PostScript export, which every page body relies on.
#include <QString>

#include <cstdio>
#include <string>

namespace korva {

// Header and prolog text for a document with the given title.
std::string PostScriptProlog(const QString& title);
// Writes it to the open file; false when the file refused it.
bool WritePostScriptProlog(FILE* file, const QString& title);

} // namespace korva
