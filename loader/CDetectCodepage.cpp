#include "loader/CDetectCodepage.h"

#include "platform/CodePage.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace korva {

namespace {
constexpr int64_t kSampleSize = 1024;
// EUC-JP as the guesser names it, and as the program reads it.
constexpr int kCodePageEucJpGuessed = 51932;
constexpr int kCodePageEucJp = 20932;
// DetectEncoding's answer for a file it cannot read.
constexpr int kNoCodePage = 0;
}

CDetectCodepage::CDetectCodepage()
    : ansiCodePage(AnsiCodePage())
    , preferred {932, kCodePageEucJpGuessed, kCodePageEucJp, 50220, CodePageUtf16LE, CodePageUtf16BE, CodePageUtf7, CodePageUtf8, CodePageAscii}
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
    if (candidate == kCodePageEucJpGuessed)
        return kCodePageEucJp;
    if (candidate == CodePageAscii)
        return ansiCodePage;
    return candidate;
}

int CDetectCodepage::DetectEncoding(const TInputName& path)
{
    encoding = 0;
    QFile file;
    if (!OpenRegularFile(file, path))
        return kNoCodePage;
    // Only the sample is read: data files can be large.
    const QByteArray head = file.read(kSampleSize);
    if (head.isEmpty())
        return kNoCodePage;
    encoding = DetectCodepage(head.constData(), head.size());
    return encoding;
}

} // namespace korva
