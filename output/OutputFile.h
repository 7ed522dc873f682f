#pragma once
// An output file that replaces the old one only when everything was written: the text goes to
// a temporary file beside it, renamed over the old file by Commit. Where no temporary file can
// be made (a folder that is not writable, a device) it writes to the file directly.
#include <QSaveFile>
#include <QString>

#include <memory>

namespace korva {

class TOutputFile {
public:
    explicit TOutputFile(const QString& path);
    // False when the file cannot be created.
    bool Open();
    // False when not everything was written; later writes are ignored then.
    bool Write(const char* data, qint64 size);
    bool Ok() const { return ok_; }
    QSaveFile& Device() { return file_; }
    // Finishes the file; false when anything failed (the old file then stays).
    bool Commit();
    // Drops what was written; the old file stays.
    void Cancel();

private:
    QSaveFile file_;
    bool ok_ = true;
};

} // namespace korva
