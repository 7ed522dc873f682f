#pragma once
// The maker's web site: the home page, and the pages and archives of the update check and the
// release notes, all at the site's root.
#include <QString>
#include <QUrl>

namespace korva {

// The maker's home page and the root of its download pages.
inline constexpr char kWebSiteAddress[] = "https://www.tamir-soft.example/korva/";

// A preferences value that moves the update site elsewhere (a mirror, or a local server in
// tests). Only an https address, or an http address on this machine, is taken.
inline constexpr char kUpdateSiteValue[] = "Update Site";

// An address the update check may read: https, or http on this machine's own names (127.0.0.1,
// localhost, ::1), never with a user name or password. Also the rule for every redirect.
bool AcceptableSite(const QUrl& url);

// The site of the update check: the stored address when it is acceptable, else the maker's
// site; always ending with '/'.
QUrl UpdateSiteAddress();

// The site's download page "archive.html" and release-note page "korva_release_note.html".
QUrl DownloadPageAddress();
QUrl ReleaseNoteAddress();
// The setup archive "Resources/Korva_Setup_" + token + ".zip" of a version token.
QUrl ArchiveAddress(const QString& token);

} // namespace korva
