#include "pages/VersionInfo.h"

namespace korva {

int VersionInfo(const QString& /*file*/) { return KORVA_VERSION_NUMBER; }

} // namespace korva
