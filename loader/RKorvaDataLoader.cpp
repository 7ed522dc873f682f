#include "loader/RKorvaDataLoader.h"

#include "platform/TextFile.h"


namespace korva {

RKorvaDataLoader::RKorvaDataLoader(
    const QStringList& script, int encoding, int64_t capacity, LoaderProgress* progressBar)
    : ProgressBar(progressBar)
    , Script(script)
    , Encoding(encoding)
    , Capacity(capacity)
    , store_(capacity)
{
}

RKorvaDataLoader::~RKorvaDataLoader() = default;

namespace {

// A line as a message quotes it: its first kOverlongLineShown characters, and "…" when it goes
// on (a message box lays out a long text for minutes).
QString QuotedLine(const QString& line, bool cut)
{
    if (!cut && line.size() <= kOverlongLineShown)
        return line;
    return line.left(kOverlongLineShown) + QChar(0x2026);
}

} // namespace

void RKorvaDataLoader::GetLoaderErrorMsg(QString& message) const
{
    if (Loaded() == 1) {
        message.clear();
        return;
    }
    if (Compiled != 0) {
        message = QStringLiteral("Error during importing data (CODE:") + QString::number(ErrorCode + 1000)
            + QStringLiteral(");\n") + QuotedLine(DataLine, lineTooLong_);
        return;
    }
    if (Script.isEmpty()) {
        message = QStringLiteral("Error in format (CODE:") + QString::number(ErrorCode) + QStringLiteral(")");
        return;
    }
    const int line = Line >= 0 && Line < Script.size() ? Line : static_cast<int>(Script.size()) - 1;
    message = QStringLiteral("Error in format (CODE:") + QString::number(ErrorCode) + QStringLiteral(");\n")
        + QuotedLine(Script[line], false);
}

} // namespace korva
