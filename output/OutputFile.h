#pragma once
// An output file that replaces an old regular file only when everything was written: the text
// goes to a temporary file beside it, renamed over the old file by Commit. A character device
// named directly is written in place, never replaced; a folder where no temporary file can be
// made is written directly. FIFOs, sockets, folders, block devices and symlinks to anything but
// the user's own regular file are refused, without ever blocking.
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

namespace korva {

class TOutputFile {
public:
    explicit TOutputFile(const QString& path);
    // False when the file cannot be created or the target is refused.
    bool Open();
    // False when not everything was written; later writes are ignored then.
    bool Write(const char* data, qint64 size);
    bool Ok() const { return ok_; }
    QFileDevice& Device() { return *device_; }
    // Finishes the file; false when anything failed (an old regular file then stays).
    bool Commit();
    // Drops what was written; an old regular file stays.
    void Cancel();

private:
    QString path_;
    std::unique_ptr<QSaveFile> save_;
    std::unique_ptr<QFile> direct_;
    QFileDevice* device_ = nullptr;
    bool ok_ = true;
};

} // namespace korva
