/*
 * Implements the replace-on-commit output file. Open picks a QSaveFile for a new or regular file,
 * or wraps a descriptor opened for a character device. Write loops until every byte is taken.
 * Commit or Cancel finishes the file. ok_ turns false on the first failure, after which Write
 * refuses more data and Commit cancels instead of replacing the old file.
 */
#include "output/OutputFile.h"

#include "platform/OutputTarget.h"

#include <unistd.h>

namespace korva {

TOutputFile::TOutputFile(const QString& path)
    : path_(path)
{
    // Until Open decides what the target is, a file that never opens.
    direct_ = std::make_unique<QFile>();
    // device_ is never null, so Commit and Cancel before a successful Open see a closed device and
    // do nothing harmful.
    device_ = direct_.get();
}

bool TOutputFile::Open()
{
    ok_ = false;
    // A second Open on the same object fails.
    if (device_->isOpen())
        return false;
    const OutputTarget target = ExamineOutputTarget(path_);
    switch (target.kind) {
    case OutputTarget::NewFile:
    case OutputTarget::RegularFile:
        direct_.reset();
        save_ = std::make_unique<QSaveFile>(target.path);
        // Writes straight to the target when no temporary file can be made beside it.
        save_->setDirectWriteFallback(true);
        device_ = save_.get();
        ok_ = save_->open(QIODevice::WriteOnly);
        break;
    case OutputTarget::CharDevice: {
        const int fd = OpenCharDeviceForWriting(target.path);
        if (fd < 0)
            break;
        // With AutoCloseHandle the QFile closes fd itself; if open fails, fd is closed here
        // instead.
        ok_ = direct_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        if (!ok_)
            ::close(fd);
        break;
    }
    case OutputTarget::Refused:
        break;
    }
    return ok_;
}

bool TOutputFile::Write(const char* data, qint64 size)
{
    if (!ok_)
        return false;
    while (size > 0) {
        // A device may take only part of the data, so the loop resumes after the bytes written.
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
        // A close that fails after a good flush still counts as failure.
        ok_ = ok_ && direct_->error() == QFileDevice::NoError;
    }
    return ok_;
}

void TOutputFile::Cancel()
{
    if (device_->isOpen()) {
        if (save_) {
            save_->cancelWriting();
            // Committing after cancelWriting discards the temporary file and leaves the old one.
            save_->commit();
        } else {
            direct_->close();
        }
    }
    ok_ = false;
}

} // namespace korva
