#pragma once
// The open-document lock: a document may be open once at a time, in this instance and in every
// other running one. Each open document is marked by a named mutex whose name comes from the
// document's full path, so a second take of the same path is refused wherever it comes from.
#include "platform/NamedMutex.h"

#include <QString>

#include <memory>

namespace korva {

// A taken document lock. Null when the take was refused.
using TMutexHandle = std::unique_ptr<TNamedMutex>;

class RMutex {
public:
    RMutex() = default;
    ~RMutex() = default; // gives up the held lock with the handle
    RMutex(const RMutex&) = delete;
    RMutex& operator=(const RMutex&) = delete;

    // Takes the lock of path as a candidate owned by the caller; null when the document is open
    // already (here or in another instance) or the lock cannot be made, problem then holding a
    // message when the locks' folder is unsafe (empty otherwise). The held lock is not touched.
    TMutexHandle Inquire(const QString& path, QString* problem = nullptr);
    // The candidate becomes the held lock. Callers release the previous one first; should one
    // still be held, it is given up here rather than leaked.
    void CatchDocumentFile(TMutexHandle handle);
    // Gives up the held lock; nothing when none is held.
    void ReleaseDocumentFile();
    // Gives back a candidate from Inquire (null allowed).
    void CancelDocumentCatch(TMutexHandle handle);

    bool Holding() const { return held_ != nullptr; }

    // "TS_MTX_" and the full path of `path` (resolved against the current folder, links
    // resolved as far as the path exists), with back-slashes turned into slashes, in upper case
    // whatever the user's locale.
    static QString MutexName(const QString& path);
    // The message of a refused take.
    static QString AlreadyOpenedMessage(const QString& path);

private:
    TMutexHandle held_;
};

} // namespace korva
