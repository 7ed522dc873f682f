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
// SCRIPT and DATA may be pipes (`korva-dump script.fmt <(gunzip -c data.gz)`, or /dev/stdin
// after a |); they are read to their end. A name that stands for a descriptor the tool was
// given (/dev/stdin, /dev/fd/N, /proc/self/fd/N) is read through that descriptor, so it needs no
// /proc and no right to open what it is; only data that is a regular file, which the loader
// reads by name, is read under that name where it opens, and copied where it does not. The data
// of a pipe is copied into a file without a name in the temporary folder (TMPDIR when it names a
// folder, else /tmp), which the import reads through /proc/self/fd: however the tool ends,
// nothing is left behind. Without /proc the copy keeps a name while the tool runs. The copy
// stops before the temporary folder's file system would have less than 1 MB free (the memory,
// on one that tells no size). Other files that are not regular files (devices, folders) are
// refused as the window refuses them: the script with "cannot read", the data as a file that
// cannot be opened. A name that cannot be read says why.
#include "CommandLine.h"
#include "OutOfMemory.h"
#include "OutputNames.h"
#include "StandardOutput.h"
#include "loader/DataFileMessage.h"
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/NumberText.h"
#include "platform/OutputStage.h"
#include "platform/OutputWalk.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

using namespace korva;

namespace {

constexpr int64_t kDefaultCapacity = 10000000;
// The built-in scripts take a few hundred bytes each; a larger input is no script.
constexpr qint64 kMaxScriptBytes = 1 << 20;
// What the copy of a data pipe leaves free on the temporary folder's file system (or, on one
// that keeps its files in memory and tells no size, of the memory): enough for the system and
// the other programs to go on, whatever the disk's size.
constexpr int64_t kKeepFree = int64_t(1) << 20;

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
        {{QStringLiteral("--encoding"), QStringLiteral("0 to %1").arg(EncodingCount - 1)},
            {QStringLiteral("--summary"), QString()}},
        {QStringLiteral("SCRIPT"), QStringLiteral("DATA")}, 1, true,
        QStringLiteral("usage: korva-dump [--encoding N] [--summary] SCRIPT [DATA]\n"
                       "\n"
                       "Compiles the format script SCRIPT and, with DATA, imports the data file DATA; prints the\n"
                       "outcome (\"result R\" and the message), then the compiled program, or with DATA the store.\n"
                       "  --encoding N   read DATA in encoding N: 0 Auto (the default), 1 ANSI, 2 ASCII, 3 Unicode,\n"
                       "                 4 Big Endian Unicode, 5 UTF-8 or 6 UTF-7\n"
                       "  --summary      print the store's counts and the sum of its values instead of the store\n"
                       "  --help, -h     print this usage and do nothing else\n"
                       "\n"
                       "Exit status 0: it ran (also when the script or the data had an error); 1: memory ran out;\n"
                       "2: a wrong command line, a script that cannot be read or is larger than 1 MB, a data pipe\n"
                       "that cannot be read or copied, or a standard output that cannot be written.")};
    return line;
}

bool IsPipe(const QString& path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// The descriptor a name stands for, -1 for any other name.
int NamedInput(const QString& path) { return NamedDescriptor(QFile::encodeName(path)); }

// An input read through a descriptor of its own: a pipe as it comes, a file the shell opened
// from its start (as opening its name again would read it).
class TInput {
public:
    // Opens the input path names: the descriptor it stands for, or the pipe of that name. False
    // with why (empty for an input that is no pipe nor file: a device, a folder).
    bool Open(const QString& path, QString& why)
    {
        const int given = NamedInput(path);
        if (given >= 0) {
            const int flags = ::fcntl(given, F_GETFL);
            if (flags < 0) {
                why = QStringLiteral("its descriptor is not open");
                return false;
            }
            if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_WRONLY) {
                why = QStringLiteral("its descriptor is not open for reading");
                return false;
            }
            fd_ = TDescriptor(::fcntl(given, F_DUPFD_CLOEXEC, 3));
        } else {
            fd_ = TDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        }
        struct stat status { };
        if (!fd_.Valid() || ::fstat(fd_.Get(), &status) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (!S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode) && !S_ISREG(status.st_mode)) {
            why.clear();
            return false;
        }
        fromStart_ = S_ISREG(status.st_mode);
        return true;
    }
    // Up to size bytes; 0 at the end, -1 with errno set when the read failed.
    qint64 Read(char* data, qint64 size)
    {
        for (;;) {
            const ssize_t got = fromStart_ ? ::pread(fd_.Get(), data, static_cast<size_t>(size), at_)
                                           : ::read(fd_.Get(), data, static_cast<size_t>(size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0)
                at_ += got;
            return got;
        }
    }

private:
    TDescriptor fd_;
    bool fromStart_ = false;
    off_t at_ = 0;
};

// Whether the name opens for reading (a descriptor's name goes through /proc).
bool OpensByName(const QString& path)
{
    return TDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)).Valid();
}

// "korva-dump: cannot read PATH", with why when it is known.
void CannotRead(const QString& path, const QString& why)
{
    if (why.isEmpty())
        std::fprintf(stderr, "korva-dump: cannot read %s\n", qPrintable(path));
    else
        std::fprintf(stderr, "korva-dump: cannot read %s: %s\n", qPrintable(path), qPrintable(why));
}

// The script in the file or pipe at path; false with a message on stderr when it cannot be
// read or is larger than a script can be.
bool ReadScript(const QString& path, QByteArray& bytes)
{
    QString why;
    bool ok = true;
    if (NamedInput(path) >= 0 || IsPipe(path)) {
        TInput input;
        ok = input.Open(path, why);
        while (ok && bytes.size() <= kMaxScriptBytes) {
            QByteArray block(kMaxScriptBytes + 1 - bytes.size(), Qt::Uninitialized);
            const qint64 got = input.Read(block.data(), block.size());
            if (got <= 0) {
                ok = got == 0;
                if (!ok)
                    why = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            bytes += block.left(got);
        }
    } else {
        QFile file;
        ok = OpenRegularFile(file, path);
        while (ok && bytes.size() <= kMaxScriptBytes) {
            const QByteArray block = file.read(kMaxScriptBytes + 1 - bytes.size());
            if (block.isEmpty()) {
                ok = file.error() == QFileDevice::NoError;
                break;
            }
            bytes += block;
        }
    }
    if (!ok) {
        CannotRead(path, why);
        return false;
    }
    if (bytes.size() > kMaxScriptBytes) {
        std::fprintf(stderr, "korva-dump: %s is no format script: it is larger than %lld bytes\n", qPrintable(path),
            static_cast<long long>(kMaxScriptBytes));
        return false;
    }
    return true;
}

long long Megabytes(int64_t bytes) { return static_cast<long long>(bytes >> 20); }

// The name of the copy in the temporary folder held open while it has one, removed by the
// handler of a signal that ends the tool.
int g_copyFolder = -1;
char g_copyLeaf[64];
constexpr char kCopyStem[] = "korva-dump-";
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
volatile sig_atomic_t g_copyNamed = 0;

extern "C" void RemoveCopyAndEnd(int signal)
{
    if (g_copyNamed != 0)
        ::unlinkat(g_copyFolder, g_copyLeaf, 0);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// The data of a pipe, kept where the import can read it more than once: in a file that has no
// name in any folder, so that nothing is left behind whatever ends the tool. The import reaches
// it through the descriptor the tool holds (/proc/self/fd); where /proc is not there, the file
// keeps a name while the import runs, removed when the tool ends, by a signal too.
class TPipeCopy {
public:
    TPipeCopy() = default;
    ~TPipeCopy()
    {
        fd_.Reset();
        Unname();
    }
    TPipeCopy(const TPipeCopy&) = delete;
    TPipeCopy& operator=(const TPipeCopy&) = delete;

    // Copies the pipe at path; false with a message on stderr when it could not be read or kept.
    bool Copy(const QString& path)
    {
        QByteArray folderName;
        folder_ = TemporaryFolder(&folderName);
        const QString folder = QFile::decodeName(folderName);
        if (const int error = folder_.Valid() ? Create(folderName) : errno) {
            std::fprintf(stderr, "korva-dump: cannot create a temporary file in %s: %s\n", qPrintable(folder),
                std::strerror(error));
            return false;
        }
        TInput pipe;
        QString why;
        if (!pipe.Open(path, why)) {
            CannotRead(path, why);
            return false;
        }
        int64_t copied = 0;
        QByteArray block(1 << 20, Qt::Uninitialized);
        while (true) {
            const qint64 got = pipe.Read(block.data(), block.size());
            if (got <= 0) {
                if (got == 0)
                    return true;
                CannotRead(path, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            if (!HasRoomFor(got)) {
                std::fprintf(stderr,
                    "korva-dump: cannot copy %s: the disk of the temporary folder %s is full (a copy keeps %lld MB "
                    "of it free; %lld MB copied)\n",
                    qPrintable(path), qPrintable(folder), Megabytes(kKeepFree), Megabytes(copied));
                return false;
            }
            if (const int error = WriteAll(fd_.Get(), block.constData(), got)) {
                std::fprintf(stderr, "korva-dump: cannot copy %s into the temporary folder %s: %s (%lld MB copied)\n",
                    qPrintable(path), qPrintable(folder), std::strerror(error), Megabytes(copied));
                return false;
            }
            copied += got;
        }
    }

    // The copy as a path the import can open.
    QString Path() const
    {
        return named_.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(fd_.Get()) : QFile::decodeName(named_);
    }

private:
    // Makes the copy in the temporary folder held in folder_, named folderName there; 0 or the
    // error of the call that failed. It waits as all content that must wait does, without a
    // name; only where /proc/self/fd does not reach it (no /proc) does it keep one.
    int Create(const QByteArray& folderName)
    {
        fd_ = CreateNewFile(folder_.Get(), NewFileName::Hidden, kCopyStem, 0600);
        if (!fd_.Valid())
            return errno;
        if (TDescriptor(::open(QFile::encodeName(Path()).constData(), O_RDONLY | O_CLOEXEC)).Valid())
            return 0;
        fd_.Reset();
        // The handlers first, and the signals held until the name is known to them: the name is
        // never there without them.
        sigset_t ending;
        sigset_t saved;
        sigemptyset(&ending);
        for (const int signal : kEndingSignals)
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &saved);
        for (const int signal : kEndingSignals)
            if (::signal(signal, SIG_IGN) != SIG_IGN)
                ::signal(signal, RemoveCopyAndEnd);
        QByteArray leaf;
        fd_ = CreateNewFile(folder_.Get(), NewFileName::Kept, kCopyStem, 0600, &leaf);
        const int error = fd_.Valid() ? 0 : errno;
        if (fd_.Valid()) {
            std::memcpy(g_copyLeaf, leaf.constData(), static_cast<size_t>(leaf.size()) + 1);
            g_copyFolder = folder_.Get();
            g_copyNamed = 1;
            named_ = folderName + '/' + leaf; // kept for the import
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        return error;
    }

    void Unname()
    {
        if (named_.isEmpty())
            return;
        ::unlinkat(folder_.Get(), g_copyLeaf, 0);
        g_copyNamed = 0;
        named_.clear();
    }

    // False when writing bytes more would leave less than kKeepFree free on the copy's file
    // system, or, on one that tells no size (a ramfs, which keeps its files in memory), in the
    // memory.
    bool HasRoomFor(int64_t bytes) const
    {
        struct statvfs space { };
        if (::fstatvfs(fd_.Get(), &space) != 0)
            return true; // the write itself will tell
        int64_t free = static_cast<int64_t>(space.f_bavail) * static_cast<int64_t>(space.f_frsize);
        if (space.f_blocks == 0) {
            struct sysinfo memory { };
            if (::sysinfo(&memory) != 0)
                return true;
            free = static_cast<int64_t>(memory.freeram) * static_cast<int64_t>(memory.mem_unit);
        }
        return free - bytes >= kKeepFree;
    }

    TDescriptor fd_;
    TDescriptor folder_; // the temporary folder
    QByteArray named_;
};

int DumpMain(TToolPhase& phase, int argc, char** argv)
{
    TToolArguments given;
    if (const std::optional<int> status = ReadToolLine(DumpLine(), argc, argv, given))
        return *status;
    int encoding = 0;
    bool summary = false;
    for (const auto& [option, value] : given.options) {
        if (option == "--encoding") {
            if (!TryStrToInt(value, encoding) || encoding < EncodingAuto || encoding >= EncodingCount)
                return RefusedValue(DumpLine(), option, value);
        } else {
            summary = true;
        }
    }
    const QStringList& files = given.names;
    // Standard output on a file the tool reads would put its lines in the place of what is read.
    if (const QString why = OutputsOnOneFile(ToolLinesFile(),
            {{files[0], QStringLiteral("the format script \"%1\"").arg(files[0])},
                {files.value(1), QStringLiteral("the data file \"%1\"").arg(files.value(1))}});
        !why.isEmpty())
        return WrongCommandLine(DumpLine(), why);
    // Both shape what is read from DATA.
    if (files.size() < 2)
        for (const char* option : {"--encoding", "--summary"})
            if (given.Given(QLatin1String(option)))
                NoEffect(DumpLine(), QStringLiteral("%1 has no effect without DATA").arg(QLatin1String(option)));

    phase.Enter("read the format script");
    QByteArray script;
    if (!ReadScript(files[0], script))
        return 2;
    QString text = QString::fromUtf8(script);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    phase.Enter("compile the format script");
    RKorvaDataLoader loader(SplitScriptLines(text), encoding, kDefaultCapacity, nullptr);
    int result = loader.AssembleCode();
    const bool import = result == 0 && files.size() == 2;
    QString message;
    if (import) {
        phase.Enter("import the data");
        // A pipe, or a descriptor the tool was given whose name does not open it again (no /proc,
        // or a file the user may not open), is copied through the descriptor; a device or a
        // folder, or a number not open, goes to the import by name and is refused there.
        const int given = NamedInput(files[1]);
        struct stat givenStatus { };
        const bool givenOpen = given >= 0 && ::fstat(given, &givenStatus) == 0;
        const bool givenStream = givenOpen && (S_ISFIFO(givenStatus.st_mode) || S_ISSOCK(givenStatus.st_mode));
        const bool givenFile = givenOpen && S_ISREG(givenStatus.st_mode);
        const bool piped = given < 0 ? IsPipe(files[1]) : givenStream || (givenFile && !OpensByName(files[1]));
        TPipeCopy copy;
        if (piped && !copy.Copy(files[1]))
            return 2;
        result = loader.LoadData(piped ? copy.Path() : files[1]);
        loader.GetLoaderErrorMsg(message);
        if (result == kImportOpenFailed) {
            // The copy that could not be read again is the tool's failure, not the data's.
            QFile again;
            if (piped && !OpenRegularFile(again, copy.Path())) {
                std::fprintf(stderr, "korva-dump: cannot read the copy of %s at %s\n", qPrintable(files[1]),
                    qPrintable(copy.Path()));
                return 2;
            }
            message = NameUnopenedDataFile(message, files[1], piped ? copy.Path() : QString());
        }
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

int main(int argc, char** argv)
{
    HoldStandardDescriptors();
    const int status = RunOutOfMemoryGuarded([&](TToolPhase& phase) { return DumpMain(phase, argc, argv); });
    return StandardOutputWritten("korva-dump", status, 2);
}
