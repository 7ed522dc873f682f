#pragma once
// The update check's reading of the download page, and the program's version number as text.
#include <QString>

#include <optional>

namespace korva {

// The value of a version token taken from an archive link: digits only, at least one, and
// within a 32-bit int; nothing for anything else ("", "+5", " 5", "0x10", "99999999999").
std::optional<int> VersionTokenValue(const QString& token);

// The newest setup archive linked from the page: the token between
// <a href="Resources/Korva_Setup_ and the first ".zip" within the 100 characters after it
// (matched without regard to case), kept character for character. Links whose token is not a
// version, or with no ".zip" in reach, are passed over; of equal versions the first is kept;
// versions of 0 never win. Empty when the page links no archive.
QString GetLatestVerString(const QString& pageSource);

// The largest download page or release-note page read; reading stops past it.
inline constexpr qsizetype kMaxPageBytes = 1024 * 1024;

// "%d.%d.%d(%02d)" of major, minor, release and build: 1000306 is "1.0.3(06)".
QString VersionText(int number);
// The about box's line "Version %d.%d.%d.%d": 1000306 is "Version 1.0.3.6".
QString AboutVersionText(int number);

} // namespace korva
