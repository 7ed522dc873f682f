#include "loader/RKorvaDataLoader.h"

#include "platform/TextFile.h"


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
    const QStringList& script = compiler_.Script;
    const int at = compiler_.Line;
    if (script.isEmpty()) {
        message = QStringLiteral("Error in format (CODE:") + QString::number(ErrorCode) + QStringLiteral(")");
        return;
    }
    const int line = at >= 0 && at < script.size() ? at : static_cast<int>(script.size()) - 1;
    message = QStringLiteral("Error in format (CODE:") + QString::number(ErrorCode) + QStringLiteral(");\n")
        + QuotedLine(script[line], false);
}

} // namespace korva
