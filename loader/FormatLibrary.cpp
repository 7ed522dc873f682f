/*
 * Builds and saves the list of format scripts. GetFormatText fills FormatList with the built-in
 * blocks first (isUser 0) and then the blocks parsed from the user's library file (isUser 1), so
 * BuiltinFormatCount marks where the user entries begin. SaveFormatText turns the user entries
 * back into file text through FormatLibraryText, and deletes the file when that text comes out
 * empty.
 */
#include "loader/FormatLibrary.h"

#include "loader/FormatBlocks.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/OutputTarget.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korva {

QString FormatLibraryPath(const QString& userFolder) { return userFolder + QStringLiteral("FormatScript.TXT"); }

QString FormatBlockHeader(const QString& description)
{
    // The description is quoted as a one-item comma-text list, so commas or quotes inside it stay
    // part of the single field.
    return QStringLiteral("\\BEGIN ") + ToCommaText(QStringList {description});
}

bool HasBlockEndLine(const QStringList& lines)
{
    for (const QString& line : lines) {
        // Upper-casing before the compare means "\end" and "\End" count as well.
        if (line.toUpper() == u"\\END")
            return true;
    }
    return false;
}

QString FormatLibraryText(const std::vector<SFormatText>& list)
{
    QString text;
    for (const SFormatText& entry : list) {
        // Built-in entries are rebuilt from BuiltinFormats on every load, so only entries marked 1
        // are written.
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
    // Clearing first keeps a second call from appending to the previous list.
    FormatList.clear();
    BuiltinFormatCount = 0;
    for (FormatBlock& block : BuiltinFormats()) {
        FormatList.push_back(SFormatText {block.description, block.lines, 0, 0});
        ++BuiltinFormatCount;
    }
    // A missing or unopenable file leaves only the built-ins, and no error is reported.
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

FormatLibrarySaved FormatLibrary::SaveFormatText(const QString& userFolder, QString* why) const
{
    const QString path = FormatLibraryPath(userFolder);
    const QString text = FormatLibraryText(FormatList);
    QString problem;
    // The lambda copies problem into why when it is called, so problem must be set before each
    // failed() call.
    const auto failed = [&] {
        if (why)
            *why = problem;
        return FormatLibrarySaved::Failed;
    };
    // Empty text means no user formats are left. A file that was never there also yields Removed.
    if (text.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            problem = file.errorString();
            return failed();
        }
        return FormatLibrarySaved::Removed;
    }
    // A new account may not have the documents folder yet: every missing level is made.
    if (!userFolder.isEmpty() && !QDir(userFolder).exists() && !MakeOutputFolder(userFolder, problem))
        return failed();
    TextFileWriter writer(path);
    if (!writer.Open()) {
        problem = writer.Failure();
        return failed();
    }
    writer.Write(text);
    if (!writer.Commit()) {
        problem = writer.Failure();
        return failed();
    }
    return FormatLibrarySaved::Written;
}

} // namespace korva
