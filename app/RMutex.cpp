#include "app/RMutex.h"

#include "platform/Paths.h"

#include <QDir>
#include <QLocale>

namespace korva {

QString RMutex::MutexName(const QString& path)
{
    QString full = CombinePath(QDir::currentPath(), path);
    full.replace(u'\\', u'/');
    return QStringLiteral("TS_MTX_") + QLocale().toUpper(full);
}

QString RMutex::AlreadyOpenedMessage(const QString& path)
{
    return QStringLiteral("'") + path + QStringLiteral("' has been already opened.");
}

TMutexHandle RMutex::Inquire(const QString& path) { return TNamedMutex::Acquire(MutexName(path)); }

void RMutex::CatchDocumentFile(TMutexHandle handle) { held_ = std::move(handle); }

void RMutex::ReleaseDocumentFile() { held_.reset(); }

void RMutex::CancelDocumentCatch(TMutexHandle handle) { handle.reset(); }

} // namespace korva
