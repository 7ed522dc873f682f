#include "output/OutputFile.h"

namespace korva {

TOutputFile::TOutputFile(const QString& path)
    : file_(path)
{
    file_.setDirectWriteFallback(true);
}

bool TOutputFile::Open()
{
    ok_ = file_.open(QIODevice::WriteOnly);
    return ok_;
}

bool TOutputFile::Write(const char* data, qint64 size)
{
    if (!ok_)
        return false;
    while (size > 0) {
        const qint64 written = file_.write(data, size);
        if (written <= 0) {
            ok_ = false;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TOutputFile::Commit()
{
    if (!file_.isOpen())
        return false;
    if (!ok_) {
        file_.cancelWriting();
        file_.commit();
        return false;
    }
    ok_ = file_.commit();
    return ok_;
}

void TOutputFile::Cancel()
{
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit();
    }
    ok_ = false;
}

} // namespace korva
