#include "app/RMutex.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace korva {

QString RMutex::MutexName(const QString& path)
{
    QString full = CombinePath(QDir::currentPath(), path);
    full.replace(u'\\', u'/');
    // The same document reached through a link, or a linked folder, is the same document.
    const QFileInfo info(full);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) {
        full = canonical;
    } else {
        const QString folder = QFileInfo(info.path()).canonicalFilePath();
        if (!folder.isEmpty())
            full = folder + u'/' + info.fileName();
    }
    // Case mapping without the user's locale: instances in different locales must agree.
    return QStringLiteral("TS_MTX_") + full.toUpper();
}

QString RMutex::AlreadyOpenedMessage(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("' has been already opened.");
}

TMutexHandle RMutex::Inquire(const QString& path, QString* problem)
{
    return TNamedMutex::Acquire(MutexName(path), problem);
}

void RMutex::CatchDocumentFile(TMutexHandle handle) { held_ = std::move(handle); }

void RMutex::ReleaseDocumentFile() { held_.reset(); }

void RMutex::CancelDocumentCatch(TMutexHandle handle) { handle.reset(); }

} // namespace korva
