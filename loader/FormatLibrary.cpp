#include "loader/FormatLibrary.h"

#include "loader/FormatBlocks.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korva {

QString FormatLibraryPath(const QString& userFolder) { return userFolder + QStringLiteral("FormatScript.TXT"); }

QString FormatBlockHeader(const QString& description)
{
    return QStringLiteral("\\BEGIN ") + ToCommaText(QStringList {description});
}

bool HasBlockEndLine(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.toUpper() == u"\\END")
            return true;
    }
    return false;
}

QString FormatLibraryText(const std::vector<SFormatText>& list)
{
    QString text;
    for (const SFormatText& entry : list) {
        if (entry.isUser != 1)
            continue;
        text += FormatBlockHeader(entry.description) + QStringLiteral("\r\n");
        for (const QString& line : entry.lines)
            text += line + QStringLiteral("\r\n");
        text += QStringLiteral("\\END\r\n");
    }
    return text;
}

void FormatLibrary::GetFormatText(const QString& path)
{
    FormatList.clear();
    BuiltinFormatCount = 0;
    for (FormatBlock& block : BuiltinFormats()) {
        FormatList.push_back(SFormatText {block.description, block.lines, 0, 0});
        ++BuiltinFormatCount;
    }
    if (!QFileInfo::exists(path))
        return;
    TextFileReader reader;
    if (!reader.Open(path, CodePageUtf8))
        return;
    QStringList lines;
    QString line;
    while (reader.ReadLine(line))
        lines.append(line);
    for (FormatBlock& block : ReadFormatBlocks(lines))
        FormatList.push_back(SFormatText {block.description, block.lines, 1, 0});
}

FormatLibrarySaved FormatLibrary::SaveFormatText(const QString& userFolder) const
{
    const QString path = FormatLibraryPath(userFolder);
    const QString text = FormatLibraryText(FormatList);
    if (text.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return FormatLibrarySaved::Failed;
        return FormatLibrarySaved::Removed;
    }
    // A new account may not have the documents folder yet: every missing level is made.
    if (!userFolder.isEmpty() && !QDir(userFolder).exists() && !QDir().mkpath(userFolder))
        return FormatLibrarySaved::Failed;
    TextFileWriter writer(path);
    if (!writer.Open())
        return FormatLibrarySaved::Failed;
    writer.Write(text);
    return writer.Commit() ? FormatLibrarySaved::Written : FormatLibrarySaved::Failed;
}

} // namespace korva
