// korva-dump: compiles a format script and, with a data file, imports it; prints the outcome one
// record per line in a stable text form, for tests and benchmarks.
//
//   korva-dump [--encoding N] [--summary] SCRIPT [DATA]
//
// Output: "result R" (0, the format error code, or the import error code plus 1000), one
// "message TEXT" per line of the error message; a data file that cannot be opened is named
// there. Without DATA, after a successful compile, the program: "code" with the words of the
// code array, one "repeat" line per repeat entry and one "grid" line per grid table entry. With
// DATA (imported in encoding N, 0 to 6, default 0), the store as far as it was read: one line
// per grid (its points as "t x y childCount child0 child1"), element table (its polygons as
// "count: vertices"), count variable, variable description and value; numbers as %.17g.
// --summary prints instead "grids N", "variables N", "values N" and "valuesum S" (the sum of
// all stored values). Exit status 0 when it ran, 1 when memory ran out (with "not enough memory
// to ..." and what it was doing on stderr), 2 for a usage error (standard output on the file of
// SCRIPT or DATA too), an unreadable script, a script over 1 MB or a data pipe that cannot be
// read or kept. --help (or -h) prints the usage on stdout with status 0; a wrong command line is
// named on stderr before the usage; --encoding and --summary without DATA are said to have no
// effect.
//
// SCRIPT and DATA ("-": standard input) may be pipes (`korva-dump script.fmt <(gunzip -c data.gz)`,
// or /dev/stdin after a |); they are read to their end. Each name is opened once and read through
// that descriptor; a name that stands for a descriptor the tool was given (/dev/stdin, /dev/fd/N,
// /proc/self/fd/N) is read through that descriptor, so it needs no /proc and no right to open
// what it is. The data of a pipe is copied into a file without a name in the temporary folder
// (TMPDIR when it names a folder, else /tmp), which the import reads through the descriptor held:
// however the tool ends, nothing is left behind. The copy stops before the temporary folder's
// file system would have less than 1 MB free (the memory, on one that tells no size). Other files
// that are not regular files (devices, folders) are refused as the window refuses them: the script
// with "cannot read" and why, the data as a file that cannot be opened. A name that cannot be read
// says why.
#include "CommandLine.h"
#include "OutOfMemory.h"
#include "RunPlan.h"
#include "StandardOutput.h"
#include "ToolMain.h"
#include "loader/DataFileMessage.h"
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/NumberText.h"
#include "platform/OutputStage.h"
#include "platform/OutputWalk.h"
#include "platform/TextFile.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace korva;

namespace {

constexpr int64_t kDefaultCapacity = 10000000;
// The built-in scripts take a few hundred bytes each; a larger input is no script.
constexpr qint64 kMaxScriptBytes = 1 << 20;

void PrintLine(const QString& line) { WriteToolLine(stdout, line); }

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
    for (int word : loader.Code())
        code += u' ' + QString::number(word);
    PrintLine(code);
    for (const SRepeatInfo& r : loader.RepeatInfo()) {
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
    for (const SGridTable& g : loader.GridTable())
        PrintLine(QStringLiteral("grid number=%1 mask=%2").arg(g.number).arg(g.mask));
}

QString Number(double value) { return QString::fromStdString(FormatC("%.17g", value)); }

QString Address(const SGridIndex& at)
{
    return at.grid < 0 ? QStringLiteral("-1") : QStringLiteral("%1,%2").arg(at.grid).arg(at.point);
}

void PrintStore(const RKorvaDataLoader& loader)
{
    for (int g = 0; g < loader.Grids().Length(); ++g) {
        const StoreGrid& grid = loader.Grids()[g];
        QString points;
        for (const RParam& p : grid.points) {
            points += points.isEmpty() ? QStringLiteral("") : QStringLiteral(" | ");
            points += QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(Number(p.value[0]), Number(p.value[1]), Number(p.value[2]))
                          .arg(p.childCount)
                          .arg(p.childGrids[0])
                          .arg(p.childGrids[1]);
        }
        PrintLine(QStringLiteral("grid %1 number=%2 mask=%3 elementTable=%4 assigned=%5 parent=%6,%7 points=[%8]")
                      .arg(g)
                      .arg(grid.number)
                      .arg(grid.mask)
                      .arg(grid.elementTable)
                      .arg(grid.assigned)
                      .arg(grid.parent.grid)
                      .arg(grid.parent.point)
                      .arg(points));
    }
    for (int e = 0; e < loader.ElementTable().Length(); ++e) {
        const SElementTable& table = loader.ElementTable()[e];
        QString polygons;
        for (const SPolygon& p : table.polygons) {
            polygons += polygons.isEmpty() ? QStringLiteral("") : QStringLiteral(" | ");
            polygons += QString::number(p.vertexCount) + u':';
            for (int v = 0; v < p.vertexCount && v < 4; ++v)
                polygons += u' ' + QString::number(p.vertices[v]);
        }
        PrintLine(QStringLiteral("elementTable %1 number=%2 vertexGrid=%3 parent=%4,%5 elementGrid=%6 polygons=[%7]")
                      .arg(e)
                      .arg(table.number)
                      .arg(table.vertexGrid)
                      .arg(table.parent.grid)
                      .arg(table.parent.point)
                      .arg(table.elementGrid)
                      .arg(polygons));
    }
    for (int n = 0; n < loader.NTable().Length(); ++n)
        PrintLine(QStringLiteral("nTable %1 number=%2 value=%3")
                      .arg(n)
                      .arg(loader.NTable()[n].number)
                      .arg(loader.NTable()[n].value));
    for (int s = 0; s < loader.ScalarTable().Length(); ++s) {
        const SScalarTable& d = loader.ScalarTable()[s];
        PrintLine(QStringLiteral("scalarTable %1 number=%2 parameters=%3 independentParameters=%4 parameterCount=%5 "
                                 "gridCount=%6 grids[0]=%7 grids[1]=%8 grids[2]=%9")
                      .arg(s)
                      .arg(d.number)
                      .arg(d.parameters)
                      .arg(d.independentParameters)
                      .arg(d.parameterCount)
                      .arg(d.gridCount)
                      .arg(d.grids[0])
                      .arg(d.grids[1])
                      .arg(d.grids[2])
            + QStringLiteral(" tGrid=%1 xGrid=%2 yGrid=%3 elementTable=%4 selectionKind=%5 selectionMask=%6")
                  .arg(d.tGrid)
                  .arg(d.xGrid)
                  .arg(d.yGrid)
                  .arg(d.elementTable)
                  .arg(d.selectionKind)
                  .arg(d.selectionMask));
    }
    for (int64_t i = 0; i < loader.StoredValueCount(); ++i) {
        const SDataValue v = loader.ValueRecord(i);
        PrintLine(QStringLiteral("value %1 variable=%2 t=%3 x=%4 y=%5 element=%6 v=%7")
                      .arg(i)
                      .arg(v.scalar)
                      .arg(Address(v.t), Address(v.x), Address(v.y), Address(v.element), Number(v.value)));
    }
}

void PrintSummary(const RKorvaDataLoader& loader)
{
    double sum = 0.0;
    for (int64_t i = 0; i < loader.StoredValueCount(); ++i)
        sum += loader.GetScalar(static_cast<int>(i));
    std::printf("grids %d\nvariables %d\nvalues %lld\nvaluesum %s\nbytes %lld\n", loader.Grids().Length(),
        loader.ScalarTable().Length(), static_cast<long long>(loader.StoredValueCount()), FormatC("%.17g", sum).c_str(),
        static_cast<long long>(loader.StoreBytes()));
    NoteToolLinesWritten(stdout);
}

const TToolLine& DumpLine()
{
    static const TToolLine line {"korva-dump",
        {NumberOption(QStringLiteral("--encoding"), 0, EncodingCount - 1), FlagOption(QStringLiteral("--summary"))},
        {QStringLiteral("SCRIPT"), QStringLiteral("DATA")}, 1,
        QStringLiteral("usage: korva-dump [--encoding N] [--summary] SCRIPT [DATA]   (SCRIPT or DATA - reads standard input)\n"
                       "\n"
                       "Compiles the format script SCRIPT and, with DATA, imports the data file DATA; prints the\n"
                       "outcome (\"result R\" and the message), then the compiled program, or with DATA the store.\n"
                       "  --encoding N   read DATA in encoding N: 0 Auto (the default), 1 ANSI, 2 ASCII, 3 Unicode,\n"
                       "                 4 Big Endian Unicode, 5 UTF-8 or 6 UTF-7\n"
                       "  --summary      print the store's counts and the sum of its values instead of the store\n"
                       "  --help, -h     print this usage and do nothing else\n"
                       "  --version      print the version and do nothing else\n"
                       "Options may stand anywhere; --opt=value is --opt value; -- ends the options.\n"
                       "\n"
                       "Exit status 0: it ran (also when the script or the data had an error); 1: memory ran out;\n"
                       "2: a wrong command line, a script that cannot be read or is larger than 1 MB, a data pipe\n"
                       "that cannot be read or copied, or a standard output that cannot be written.")};
    return line;
}

// A line of the tool's own on standard error.
void Complain(const QString& text) { ToolComplaint(DumpLine().tool, text); }

// How messages name an input: standard input, or the name as given.
QString InputName(const QString& name)
{
    return name == QLatin1String("-") ? QStringLiteral("standard input") : ShownName(name);
}

// The script, read through the descriptor opened for it to its end; false with a message on
// standard error when it cannot be read or is larger than a script can be.
bool ReadScript(const TRunInput& input, QByteArray& bytes)
{
    const QString name = InputName(input.name);
    if (!input.Opened()) {
        Complain(QStringLiteral("cannot read %1: %2").arg(name, input.failure));
        return false;
    }
    off_t at = 0;
    while (bytes.size() <= kMaxScriptBytes) {
        QByteArray block(kMaxScriptBytes + 1 - bytes.size(), Qt::Uninitialized);
        const size_t room = static_cast<size_t>(block.size());
        const bool fromStart = input.fromStart && !input.Stream();
        ssize_t got = fromStart ? ::pread(input.fd.Get(), block.data(), room, at) : ::read(input.fd.Get(), block.data(), room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Complain(QStringLiteral("cannot read %1: %2").arg(name, ErrorText(errno)));
            return false;
        }
        if (got == 0)
            break;
        at += got;
        bytes += block.left(got);
    }
    if (bytes.size() > kMaxScriptBytes) {
        Complain(QStringLiteral("%1 is no format script: it is larger than %2 bytes").arg(name).arg(kMaxScriptBytes));
        return false;
    }
    return true;
}

int DumpMain(const TToolArguments& given, TToolPhase& phase)
{
    const TToolLine& tool = DumpLine();
    const int encoding = given.Number(QStringLiteral("--encoding"), 0);
    const bool summary = given.Given(QStringLiteral("--summary"));
    const QStringList& files = given.names;
    // Both shape what is read from DATA.
    if (files.size() < 2)
        for (const char* option : {"--encoding", "--summary"})
            NoteNoEffect(tool, given, QLatin1String(option), QStringLiteral("without DATA"));

    // Each name read once: opened here, and read through that.
    TRunPlan plan;
    TRunInput& script = plan.Input(files[0],
        files[0] == QLatin1String("-") ? QStringLiteral("standard input")
                                       : QStringLiteral("the format script \"%1\"").arg(ShownName(files[0])),
        true);
    TRunInput* data = files.size() < 2 ? nullptr
                                       : &plan.Input(files[1],
                                           files[1] == QLatin1String("-")
                                               ? QStringLiteral("standard input")
                                               : QStringLiteral("the data file \"%1\"").arg(ShownName(files[1])),
                                           true);
    // A stream is read once: the second reader would find it at its end.
    if (data != nullptr && script.Stream() && data->Stream() && script.status.st_dev == data->status.st_dev
        && script.status.st_ino == data->status.st_ino)
        return WrongCommandLine(tool,
            QStringLiteral("SCRIPT and DATA both read %1, which can be read once").arg(InputName(files[1])));
    // Standard output on a file the tool reads would put its lines in the place of what is read.
    plan.StandardOutputTakesLines();
    if (const QString why = plan.Collision(); !why.isEmpty())
        return WrongCommandLine(tool, why);

    phase.Enter("read the format script");
    QByteArray bytes;
    if (!ReadScript(script, bytes))
        return 2;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    phase.Enter("compile the format script");
    RKorvaDataLoader loader(SplitScriptLines(text), encoding, kDefaultCapacity, nullptr);
    int result = loader.AssembleCode();
    const bool import = result == 0 && data != nullptr;
    QString message;
    if (import) {
        phase.Enter("import the data");
        // The import reads its file more than once: a pipe is kept in a file first. A device or a
        // folder, or a name that does not open, is a data file that cannot be opened.
        if (data->Stream())
            if (const QString why = KeepStream(*data, InputName(data->name)); !why.isEmpty())
                return ReportFailure(tool, phase, why, 2);
        const TInputName read = data->Name(files[1]);
        result = loader.LoadData(read);
        loader.GetLoaderErrorMsg(message);
        if (result == kImportOpenFailed)
            message = NameUnopenedDataFile(message, read);
        if (result != 0)
            result += 1000;
    } else {
        loader.GetLoaderErrorMsg(message);
    }
    phase.Enter("write the result");
    PrintLine(QStringLiteral("result %1").arg(result));
    if (result != 0 || import) {
        for (const QString& line : message.split(u'\n'))
            PrintLine(line.isEmpty() ? QStringLiteral("message") : QStringLiteral("message ") + line);
    }
    if (import) {
        FlushToolLines();
        if (summary)
            PrintSummary(loader);
        else
            PrintStore(loader);
    } else if (result == 0 && files.size() == 1) {
        PrintProgram(loader);
    }
    FlushToolLines();
    return 0;
}

} // namespace

int main(int argc, char** argv) { return RunTool(DumpLine(), false, 2, argc, argv, DumpMain); }
