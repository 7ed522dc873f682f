// korva-dump: compiles a format script (and, with a data file, will import it) and prints the
// outcome one record per line in a stable text form, for tests and benchmarks.
//
//   korva-dump [--encoding N] [--summary] SCRIPT [DATA]
//
// Output: "result R" (0, the format error code, or the import error code plus 1000), one
// "message TEXT" per line of the error message, and after a successful compile the program:
// "code" with the words of the code array, one "repeat" line per repeat entry and one "grid"
// line per grid table entry. Exit status 0 when it ran, 2 for a usage error or an unreadable
// script.
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/NumberText.h"

#include <QFile>

#include <cstdio>
#include <cstring>

using namespace korva;

namespace {

constexpr int64_t kDefaultCapacity = 10000000;

void PrintLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// A text list written the way a script writes it: ('a',"B").
QString TextList(const DynamicArray<SText>& texts)
{
    QString out = QStringLiteral("(");
    for (int i = 0; i < texts.Length(); ++i) {
        const QChar mark = texts[i].quote == 1 ? u'"' : u'\'';
        if (i > 0)
            out += u',';
        out += mark;
        for (QChar c : texts[i].text) {
            if (c == mark || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += mark;
    }
    return out + u')';
}

void PrintProgram(const RKorvaDataLoader& loader)
{
    QString code = QStringLiteral("code");
    for (int word : loader.Code)
        code += u' ' + QString::number(word);
    PrintLine(code);
    for (const SRepeatInfo& r : loader.RepeatInfo) {
        QString line = QStringLiteral("repeat kind=%1 number=%2 endKind=%3 countVariable=%4 endTexts=%5")
                           .arg(r.kind)
                           .arg(r.number)
                           .arg(r.endKind)
                           .arg(r.countVariable)
                           .arg(TextList(r.endTexts));
        for (int o = 0; o <= r.occurrence && o < r.ignoreTexts.Length(); ++o)
            line += QStringLiteral(" ignoreTexts[%1]=%2").arg(o).arg(TextList(r.ignoreTexts[o]));
        QString children;
        for (int c : r.children)
            children += (children.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(c);
        line += QStringLiteral(
            " count=%1 iterations=%2 firstRunIterations=%3 occurrence=%4 fresh=%5 children=(%6) base=%7")
                    .arg(r.count)
                    .arg(r.iterations)
                    .arg(r.firstRunIterations)
                    .arg(r.occurrence)
                    .arg(r.fresh)
                    .arg(children)
                    .arg(r.base);
        PrintLine(line);
    }
    for (const SGridTable& g : loader.GridTable)
        PrintLine(QStringLiteral("grid number=%1 mask=%2").arg(g.number).arg(g.mask));
}

int Usage()
{
    std::fputs("usage: korva-dump [--encoding N] [--summary] SCRIPT [DATA]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int encoding = 0;
    bool summary = false;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--encoding") == 0) {
            if (i + 1 >= argc || !TryStrToInt(std::string_view(argv[i + 1]), encoding))
                return Usage();
            ++i;
        } else if (std::strcmp(argv[i], "--summary") == 0) {
            summary = true;
        } else if (std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0') {
            return Usage();
        } else {
            files.append(QString::fromLocal8Bit(argv[i]));
        }
    }
    (void)summary; // chooses the form of the store dump once imports exist
    if (files.isEmpty() || files.size() > 2)
        return Usage();

    QFile scriptFile(files[0]);
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "korva-dump: cannot read %s\n", qPrintable(files[0]));
        return 2;
    }
    QString text = QString::fromUtf8(scriptFile.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    RKorvaDataLoader loader(SplitScriptLines(text), encoding, kDefaultCapacity, nullptr);
    const int result = loader.AssembleCode();
    PrintLine(QStringLiteral("result %1").arg(result));
    QString message;
    loader.GetLoaderErrorMsg(message);
    if (result != 0) {
        for (const QString& line : message.split(u'\n'))
            PrintLine(QStringLiteral("message ") + line);
        return 0;
    }
    if (files.size() == 2) {
        PrintLine(QStringLiteral("message Importing data is not available in this build."));
        return 0;
    }
    PrintProgram(loader);
    return 0;
}
