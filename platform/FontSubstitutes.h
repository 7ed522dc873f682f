#pragma once
// Documents and preferences keep Windows font face names ("ＭＳ Ｐゴシック", "Tahoma" ...).
// They stay as stored; at start-up each is mapped to font families installed here.
#include <QString>
#include <QStringList>

namespace korva {

// The families tried for a Windows face name, best first, whether installed or not; empty
// for a face the program does not map.
QStringList PreferredSubstitutes(const QString& faceName);

// Maps every known Windows face name to its installed substitutes with
// QFont::insertSubstitutions. Needs the application object; call once at start-up.
void InstallFontSubstitutions();

} // namespace korva
