#include "loader/RKorvaDataLoader.h"

#include "platform/TextFile.h"

#include <algorithm>

namespace korva {

RKorvaDataLoader::RKorvaDataLoader(
    const QStringList& script, int encoding, int64_t capacity, LoaderProgress* progressBar)
    : ProgressBar(progressBar)
    , Encoding(encoding)
    , Capacity(capacity)
    , compiler_(script)
    , store_(capacity)
{
}

int RKorvaDataLoader::AssembleCode()
{
    ErrorCode = 0;
    Compiled = 0;
    const CompileError error = compiler_.Compile(program_);
    ErrorCode = ErrorNumber(error);
    if (error != CompileError::None)
        return ErrorCode;
    Compiled = 1;
    store_.Unload();
    return 0;
}

RKorvaDataLoader::~RKorvaDataLoader() = default;

namespace {

// A line as a message quotes it: whole when it is short, else kOverlongLineShown characters of
// it around what failed (from focus, focusLength characters), with "…" where the line goes on
// (a message box lays out a long text for minutes). What failed shows whole when it fits, else
// its start. cut: line is only the start of a longer line.
QString QuotedLine(const QString& line, qsizetype focus, qsizetype focusLength, bool cut)
{
    const qsizetype size = line.size();
    if (!cut && size <= kOverlongLineShown)
        return line;
    focus = std::clamp<qsizetype>(focus, 0, size);
    focusLength = std::clamp<qsizetype>(focusLength, 0, size - focus);
    qsizetype begin = focus;
    if (focusLength < kOverlongLineShown)
        begin -= (kOverlongLineShown - focusLength) / 2;
    begin = std::clamp<qsizetype>(begin, 0, std::max<qsizetype>(size - kOverlongLineShown, 0));
    qsizetype end = std::min<qsizetype>(begin + kOverlongLineShown, size);
    const bool cutBefore = begin > 0;
    const bool cutAfter = cut || end < size;
    // Half a surrogate pair at a cut end is dropped.
    if (cutBefore && line[begin].isLowSurrogate())
        ++begin;
    if (cutAfter && end > begin && line[end - 1].isHighSurrogate())
        --end;
    const QChar mark(0x2026);
    return (cutBefore ? QString(mark) : QString()) + line.mid(begin, end - begin)
        + (cutAfter ? QString(mark) : QString());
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
            + QStringLiteral(");\n");
        // The file was never opened: the number does not say which encoding to read it in.
        if (ErrorCode == ErrorNumber(ImportError::OpenFailed) && unknownEncoding_)
            message += QStringLiteral("The data file encoding %1 is not one Korva knows: the encodings are 0 to %2.")
                           .arg(Encoding)
                           .arg(EncodingCount - 1);
        else
            message += QuotedLine(DataLine, dataValue_.start, dataValue_.length, lineTooLong_);
        return;
    }
    const QStringList& script = compiler_.Script;
    const int at = compiler_.Line;
    if (script.isEmpty()) {
        message = QStringLiteral("Error in format (CODE:") + QString::number(ErrorCode) + QStringLiteral(")");
        return;
    }
    const bool atLine = at >= 0 && at < script.size();
    const int line = atLine ? at : static_cast<int>(script.size()) - 1;
    // The compiler stopped at the token it read last, or at the script's end.
    qsizetype focus = atLine ? compiler_.Column : script[line].size();
    qsizetype focusLength = 0;
    if (atLine && compiler_.WordLine() == line && compiler_.WordColumn() <= compiler_.Column) {
        focus = compiler_.WordColumn();
        focusLength = compiler_.Column - compiler_.WordColumn();
    }
    message = QStringLiteral("Error in format (CODE:") + QString::number(ErrorCode) + QStringLiteral(");\n")
        + QuotedLine(script[line], focus, focusLength, false);
}

} // namespace korva
