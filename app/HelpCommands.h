#pragma once
// Help > "User's Manual" and "Visit Website": the manual next to the program and the maker's
// home page, opened with the desktop's default applications.
#include <QString>

namespace korva {

// The maker's home page.
inline constexpr char kHomePageAddress[] = "https://www.tamir-soft.example/korva/";

// The manual: "Korva_Manual.PDF" in the folder of the program.
QString UsersManualPath();

// Each shows its message when nothing could open the file or address.
void OpenUsersManual();
void VisitWebsite();

} // namespace korva
