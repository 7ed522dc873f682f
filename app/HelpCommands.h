#pragma once
// Help > "User's Manual" and "Visit Website": the manual next to the program and the maker's
// home page, opened with the desktop's default applications.
#include "output/WebSite.h"

#include <QString>

namespace korva {

// The maker's home page.
inline constexpr const char* kHomePageAddress = kWebSiteAddress;

// The manual: "Korva_Manual.PDF" in the folder of the program.
QString UsersManualPath();

// Each shows its message when nothing could open the file or address: at once when no launcher
// starts, or when the launcher later reports that it failed.
void OpenUsersManual();
void VisitWebsite();
// What OpenUsersManual does, with the manual at path.
void OpenManualFile(const QString& path);

} // namespace korva
