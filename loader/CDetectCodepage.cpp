#include "loader/CDetectCodepage.h"

#include "platform/CodePage.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace korva {

namespace {
constexpr int64_t kSampleSize = 1024;
}

CDetectCodepage::CDetectCodepage()
    : ansiCodePage(AnsiCodePage())
    , preferred {932, 51932, 20932, 50220, CodePageUtf16LE, CodePageUtf16BE, CodePageUtf7, CodePageUtf8, CodePageAscii}
{
}

CDetectCodepage::~CDetectCodepage() = default;

int CDetectCodepage::DetectCodepage(const char* bytes, int64_t length) const
{
    if (!bytes || length <= 0)
        return ansiCodePage;
    const int candidate = GuessCodePage(bytes, static_cast<std::size_t>(std::min(length, kSampleSize)));
    if (candidate == 0 || preferred.count(candidate) == 0)
        return ansiCodePage;
    if (candidate == 51932)
        return 20932;
    if (candidate == CodePageAscii)
        return ansiCodePage;
    return candidate;
}

int CDetectCodepage::DetectEncoding(const QString& path)
{
    encoding = 0;
    QFile file;
    if (!OpenRegularFile(file, path))
        return 0;
    // Only the sample is read: data files can be large.
    const QByteArray head = file.read(kSampleSize);
    if (head.isEmpty())
        return 0;
    encoding = DetectCodepage(head.constData(), head.size());
    return encoding;
}

} // namespace korva
