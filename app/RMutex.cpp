#include "app/RMutex.h"

#include "platform/FileNames.h"
#include "platform/Paths.h"

#include <cstdlib>

namespace korva {

namespace {

// The name without links, as far as the system finds it; empty when it finds nothing there.
QString Canonical(const QString& path)
{
    char* resolved = ::realpath(NameBytes(path).constData(), nullptr);
    if (resolved == nullptr)
        return QString();
    const QString canonical = NameText(QByteArray(resolved));
    std::free(resolved);
    return canonical;
}

// The name in upper case; a byte that is not UTF-8 stays itself (Qt's case mapping would make
// every such byte U+FFFD, and two documents one).
QString UpperName(const QString& name)
{
    QString upper;
    QString text;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            text += name[i];
            text += name[++i];
        } else if (name[i].isSurrogate()) {
            upper += text.toUpper() + name[i];
            text.clear();
        } else {
            text += name[i];
        }
    }
    return upper + text.toUpper();
}

} // namespace

QString RMutex::MutexName(const QString& path)
{
    QString full = CombinePath(CurrentFolderName(), path);
    full.replace(u'\\', u'/');
    // The same document reached through a link, or a linked folder, is the same document.
    const QString canonical = Canonical(full);
    if (!canonical.isEmpty()) {
        full = canonical;
    } else {
        const qsizetype slash = full.lastIndexOf(u'/');
        const QString folder = slash >= 0 ? Canonical(slash == 0 ? QStringLiteral("/") : full.left(slash)) : QString();
        if (!folder.isEmpty())
            full = folder + u'/' + full.mid(slash + 1);
    }
    // Case mapping without the user's locale: instances in different locales must agree.
    return QStringLiteral("TS_MTX_") + UpperName(full);
}

QString RMutex::AlreadyOpenedMessage(const QString& path)
{
    return QStringLiteral("'") + ShownName(path) + QStringLiteral("' has been already opened.");
}

TMutexHandle RMutex::Inquire(const QString& path, QString* problem)
{
    return TNamedMutex::Acquire(MutexName(path), problem);
}

void RMutex::CatchDocumentFile(TMutexHandle handle) { held_ = std::move(handle); }

void RMutex::ReleaseDocumentFile() { held_.reset(); }

void RMutex::CancelDocumentCatch(TMutexHandle handle) { handle.reset(); }

} // namespace korva
