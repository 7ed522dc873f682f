#include "output/OutputFile.h"

#include <QFileInfo>

namespace korva {

TOutputFile::TOutputFile(const QString& path)
    : path_(path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        direct_ = std::make_unique<QFile>(path);
        device_ = direct_.get();
    } else {
        save_ = std::make_unique<QSaveFile>(path);
        save_->setDirectWriteFallback(true);
        device_ = save_.get();
    }
}

bool TOutputFile::Open()
{
    ok_ = device_->open(QIODevice::WriteOnly);
    return ok_;
}

bool TOutputFile::Write(const char* data, qint64 size)
{
    if (!ok_)
        return false;
    while (size > 0) {
        const qint64 written = device_->write(data, size);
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
    if (!device_->isOpen())
        return false;
    if (!ok_) {
        Cancel();
        return false;
    }
    if (save_)
        ok_ = save_->commit();
    else {
        ok_ = direct_->flush();
        direct_->close();
        ok_ = ok_ && direct_->error() == QFileDevice::NoError;
    }
    return ok_;
}

void TOutputFile::Cancel()
{
    if (device_->isOpen()) {
        if (save_) {
            save_->cancelWriting();
            save_->commit();
        } else {
            direct_->close();
        }
    }
    ok_ = false;
}

} // namespace korva
