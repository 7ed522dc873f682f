#pragma once
// A mutex named across the processes of the user: whoever takes a name first holds it until
// they release it or their process ends; every other take of that name, in another process or
// in this one, is refused while it is held.
//
// Each name has a lock file (named by the SHA-256 of the name) in a folder only the user can
// write to: $XDG_RUNTIME_DIR, else the user's own folder korva-<uid> (mode 0700) in the
// temporary folder (TemporaryFolder: TMPDIR when it names a folder, else /tmp). It is locked
// with flock; the kernel drops the lock when the process ends, however it ends.
#include <QByteArray>
#include <QString>

#include <memory>

namespace korva {

class TNamedMutex {
public:
    // Takes the mutex `name`. Null when the name is held already (the "already exists" case) or
    // the lock file cannot be opened or locked; problem then receives a message when the lock
    // folder is not the user's own (someone else made it, or it can be written by others), and
    // is emptied otherwise.
    static std::unique_ptr<TNamedMutex> Acquire(const QString& name, QString* problem = nullptr);
    ~TNamedMutex(); // releases the mutex
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // The lock file that stands for `name`, and the folder of the lock files.
    static QString LockFilePath(const QString& name);
    static QString LockFolder();

private:
    TNamedMutex(const QString& name, int fd, int folder, const QByteArray& file)
        : name_(name)
        , fd_(fd)
        , folder_(folder)
        , file_(file)
    {
    }
    QString name_;
    int fd_;
    // The lock folder held open and the lock file's name there, removed on release.
    int folder_;
    QByteArray file_;
};

} // namespace korva
