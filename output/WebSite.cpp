/*
 * Builds the addresses of the update check from one root: a site stored in the preferences
 * replaces the built-in site only when it passes AcceptableSite, and every page or archive is then
 * resolved against that root. StoredSite, AcceptableSite and UpdateSiteAddress work in that order
 * on each call, so a changed preference takes effect at the next address asked for.
 */
#include "output/WebSite.h"

#include "platform/Registry.h"
#include "plots/PreferenceDefaults.h"

namespace korva {

namespace {

QString StoredSite()
{
    // The preference keys are opened level by level in the order of kPreferenceKeyLevels; if any
    // level is missing, the empty result has no host, so AcceptableSite rejects it and the
    // built-in site is used.
    Registry registry(true);
    for (const char* level : kPreferenceKeyLevels) {
        if (!registry.OpenKey(QLatin1String(level), false))
            return {};
    }
    // No web address is this long; a longer value is not an address to try.
    constexpr qsizetype kLongestAddress = 2048;
    const QString text = registry.ReadString(QLatin1String(kUpdateSiteValue)).value_or(QString());
    return text.size() > kLongestAddress ? QString() : text.trimmed();
}

// The root is read anew on each call, so each page address follows the current preference.
QUrl SitePage(const QString& relative) { return UpdateSiteAddress().resolved(QUrl(relative)); }

} // namespace

// An https address, or a plain http one that never leaves this machine.
bool AcceptableSite(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    const QString host = url.host().toLower();
    return scheme == u"http" && (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

QUrl UpdateSiteAddress()
{
    QUrl site(StoredSite(), QUrl::StrictMode);
    if (!AcceptableSite(site))
        site = QUrl(QString::fromLatin1(kWebSiteAddress));
    site.setQuery(QString());
    site.setFragment(QString());
    if (!site.path().endsWith(u'/'))
        site.setPath(site.path() + u'/');
    return site;
}

QUrl DownloadPageAddress() { return SitePage(QStringLiteral("archive.html")); }

QUrl ReleaseNoteAddress() { return SitePage(QStringLiteral("korva_release_note.html")); }

QUrl ArchiveAddress(const QString& token)
{
    return SitePage(QStringLiteral("Resources/Korva_Setup_") + token + QStringLiteral(".zip"));
}

} // namespace korva
