#pragma once
#include <QString>

namespace korva {

// The program's version as major * 1000000 + minor * 10000 + release * 100 + build: the number
// compiled in, whatever file is named.
int VersionInfo(const QString& file);

} // namespace korva
