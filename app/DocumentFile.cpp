#include "app/DocumentFile.h"

#include "pages/VersionInfo.h"
#include "plots/FrameSettingFields.h"
#include "platform/CommaText.h"
#include "platform/FileNames.h"
#include "platform/NumberText.h"
#include "platform/OutputTarget.h"
#include "platform/OutputWalk.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/UiServices.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace korva {
namespace {

const QString kEnd = QStringLiteral("$END");

constexpr int kUtf8CodePage = 65001;
// The bits of a parameter set: 1 t, 2 x, 4 y, 16 element.
constexpr int kParameterBits = 1 | 2 | 4 | 16;

// The hourglass while a document is read or written, when the program shows one (tools and
// tests run without user-interface services).
class DocumentHourglass {
public:
    DocumentHourglass()
    {
        if (UiServices::HasInstance())
            hourglass_.emplace();
    }

private:
    std::optional<THourglass> hourglass_;
};

// --- Paths ------------------------------------------------------------------------------

// The data file as stored: relative to the document when the two share a root, else unchanged.
// A document written into a descriptor (/dev/stdout) has no folder of its own to start from.
QString StoredDataPath(const QString& documentPath, const QString& dataFile)
{
    QString relative;
    if (ExamineOutputTarget(documentPath).kind == OutputTarget::Descriptor)
        return dataFile;
    return RelativePathFrom(documentPath, dataFile, relative) ? relative : dataFile;
}

// A stored data-file path as the reader uses it: empty and rooted paths unchanged, any other
// combined with the document's folder.
QString ResolveDataPath(const QString& documentPath, const QString& stored)
{
    if (stored.isEmpty() || IsRootedPath(stored))
        return stored;
    return CombinePath(ExtractFilePath(documentPath), stored);
}

// An absolute name made clean ("." and ".." taken as text, as the reader always took them) and
// its folder. Text only: Qt's own file-name calls would take a name that is not UTF-8 apart.
struct TCleanName {
    QString folder;
    QString file;
};

TCleanName CleanName(const QString& absolute)
{
    const QString file = QDir::cleanPath(absolute);
    const qsizetype slash = file.lastIndexOf(u'/');
    return {slash <= 0 ? QStringLiteral("/") : file.left(slash), file};
}

// --- Record fields ------------------------------------------------------------------------
// The frame settings' fields come from their one list (FrameSettingFields.h); a variable
// description's are listed here in the same way.

template <typename Io, typename Scalar> void ScalarFields(Io& io, Scalar& s)
{
    io.Begin();
    io.Int("number", s.number);
    io.Mask("parameters", s.parameters, kParameterBits);
    io.Mask("independent parameters", s.independentParameters, kParameterBits);
    io.Ranged("parameter count", s.parameterCount, 0, 4);
    io.Ranged("grid count", s.gridCount, 0, 3);
    for (int k = 0; k < s.gridCount && k < 3; ++k)
        io.Int("grid", s.grids[k]);
    io.Int("t grid", s.tGrid);
    io.Int("x grid", s.xGrid);
    io.Int("y grid", s.yGrid);
    io.Int("element table", s.elementTable);
    io.Ranged("selection kind", s.selectionKind, 0, 3);
    io.Mask("selection mask", s.selectionMask, kParameterBits);
    io.End();
}

// --- Writing ------------------------------------------------------------------------------

// The 15-digit text of a double that reads back; the few values within rounding of the largest
// double would round up beyond it, so they are written as the largest 15-digit value below it.
QString DoubleText(double value)
{
    QString text = FloatToStr(value);
    double check = 0;
    if (!TryStrToFloat(text, check))
        text = value < 0 ? QStringLiteral("-1.79769313486231E308") : QStringLiteral("1.79769313486231E308");
    return text;
}

// Writes every field, whatever the version; refuses the values its reader would refuse.
class DocumentWriter {
public:
    DocumentWriter(QStringList& lines, QString* problem)
        : lines_(lines)
        , problem_(problem)
    {
    }

    bool Failed() const { return failed_; }

    void Fail(const QString& message)
    {
        if (!failed_ && problem_)
            *problem_ = message;
        failed_ = true;
    }

    void SetWhere(const QString& where) { where_ = where; }

    void Line(const QString& line)
    {
        if (line.contains(u'\r') || line.contains(u'\n'))
            Fail(QStringLiteral("%1 holds a line break, which a document cannot store.").arg(where_));
        lines_.append(line);
    }

    void Block(const QString& keyword, const QStringList& rawLines, const QString& what)
    {
        Line(keyword);
        for (qsizetype i = 0; i < rawLines.size(); ++i) {
            where_ = QStringLiteral("Line %1 of the %2").arg(QString::number(i + 1), what);
            if (rawLines[i].toUpper() == kEnd)
                Fail(QStringLiteral("Line %1 of the %2 reads \"%3\", which a document cannot store: on reading it "
                                    "would end the list. Change that line and save again.")
                         .arg(QString::number(i + 1), what, rawLines[i]));
            Line(rawLines[i]);
        }
        Line(kEnd);
    }

    // Fields, gathered into one comma-text line from Begin to End.
    void Begin() { items_.clear(); }
    void End() { Line(ToCommaText(items_)); }

    void Int(const char*, int value) { items_.append(QString::number(value)); }
    void Int(const char* name, int value, Since, int) { Int(name, value); }
    void Bool(const char*, bool value) { items_.append(value ? QStringLiteral("1") : QStringLiteral("0")); }
    void Text(const char*, const QString& value) { items_.append(value); }
    void Text(const char* name, const QString& value, Since, const QString&) { Text(name, value); }
    void Double(const char*, double value)
    {
        if (!std::isfinite(value))
            Fail(QStringLiteral("%1 holds a number that is not finite, which a document cannot store.").arg(where_));
        items_.append(DoubleText(value));
    }
    void Double(const char* name, double value, Since, double) { Double(name, value); }
    void Ranged(const char* name, int value, int low, int high)
    {
        if (value < low || value > high)
            Refuse(name, value);
        Int(name, value);
    }
    void Mask(const char* name, int value, int allowed)
    {
        if ((value & ~allowed) != 0)
            Refuse(name, value);
        Int(name, value);
    }
    template <typename T> void CopyOnly(const char*, const T&) { }
    void ChildGrids(const char* name, const int (&grids)[2], int)
    {
        for (int grid : grids)
            Int(name, grid);
    }
    template <typename T> void Doubles(const char* name, const DynamicArray<T>& values)
    {
        Int(name, values.Length());
        for (double v : values)
            Double(name, v);
    }

    // A list's count, its elements written later by Elements or Selections.
    template <typename T> int Count(const char* name, const DynamicArray<T>& list)
    {
        Int(name, list.Length());
        return list.Length();
    }
    int SelectionCount(int ownerCount, const DynamicArray<RSelection>& selections)
    {
        if (ownerCount < 0 || ownerCount != selections.Length())
            Fail(QStringLiteral("%1 holds %2 selections but a selection count of %3.")
                     .arg(where_, QString::number(selections.Length()), QString::number(ownerCount)));
        return Count("selection count", selections);
    }
    template <typename T, typename Fields> void Elements(const DynamicArray<T>& list, int, Fields fields)
    {
        for (const T& element : list)
            fields(element);
    }
    template <typename Fields>
    void Selections(int, const DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        Elements(selections, count, fields);
    }

private:
    void Refuse(const char* name, int value)
    {
        Fail(QStringLiteral("%1 holds %2 as its %3, which a document cannot store.")
                 .arg(where_, QString::number(value), QString::fromLatin1(name)));
    }

    QStringList& lines_;
    QString* problem_;
    QStringList items_;
    QString where_;
    bool failed_ = false;
};

// --- Reading ------------------------------------------------------------------------------

// Any failure while reading the records; caught where the reading starts.
struct ReadFailure { };

// A list of `count` elements read one by one: the first ones start from the old list's
// elements, the rest from the defaults. The list is built only once every element has been
// read, so a damaged count costs no more memory than the lines actually present.
template <typename T, typename ReadOne>
DynamicArray<T> ReadElements(const DynamicArray<T>& old, int count, ReadOne readOne)
{
    std::vector<T> elements;
    for (int i = 0; i < count; ++i) {
        T element = i < old.Length() ? old[i] : T();
        readOne(element);
        elements.push_back(std::move(element));
    }
    DynamicArray<T> list(count);
    for (int i = 0; i < count; ++i)
        list[i] = std::move(elements[static_cast<size_t>(i)]);
    return list;
}

class Record {
public:
    Record() = default;
    explicit Record(const QString& line)
        : items_(FromCommaText(line))
    {
    }

    qsizetype Size() const { return items_.size(); }
    const QString& Text()
    {
        if (next_ >= items_.size())
            throw ReadFailure();
        return items_[next_++];
    }
    int Int()
    {
        int value = 0;
        if (!TryStrToInt(Text(), value))
            throw ReadFailure();
        return value;
    }
    bool Bool() { return Int() != 0; }
    double Double()
    {
        double value = 0;
        if (!TryStrToFloat(Text(), value))
            throw ReadFailure();
        return value;
    }
    // A count of things that follow, at most limit; anything else comes from a damaged file.
    int Count(qsizetype limit = INT_MAX)
    {
        const int n = Int();
        if (n < 0 || n > limit)
            throw ReadFailure();
        return n;
    }
    int Ranged(int low, int high)
    {
        const int n = Int();
        if (n < low || n > high)
            throw ReadFailure();
        return n;
    }
    // A bit set that may hold only the bits of allowed.
    int Mask(int allowed)
    {
        const int n = Int();
        if ((n & ~allowed) != 0)
            throw ReadFailure();
        return n;
    }
    qsizetype ItemsLeft() const { return items_.size() - next_; }

private:
    QStringList items_;
    qsizetype next_ = 0;
};

// Gives the next line of the document; false at its end.
using LineSource = std::function<bool(QString&)>;

// Counts read from a file only bound the loops: lists are built from the elements actually
// read (ReadElements), so a damaged count can neither overrun nor allocate beyond the input.
class DocumentReader {
public:
    DocumentReader(LineSource lines, const QString& documentPath, KorvaDocument& document)
        : lines_(std::move(lines))
        , documentPath_(documentPath)
        , doc_(document)
    {
    }

    int Read()
    {
        doc_ = KorvaDocument();
        QString line;
        try {
            if (!lines_(line))
                return kLoadNotDocument;
        } catch (const ReadFailure&) {
            return kLoadInvalid;
        }
        Record first(line);
        if (first.Size() == 0 || first.Text().toUpper() != u"$KORVA")
            return kLoadNotDocument;
        try {
            version_ = first.Int();
        } catch (const ReadFailure&) {
            return kLoadInvalid;
        }
        if (version_ > kNewestDocumentVersion)
            return kLoadNewerVersion;
        try {
            while (lines_(line))
                ReadRecord(line);
        } catch (const ReadFailure&) {
            return Failed();
        } catch (const std::bad_alloc&) {
            return Failed();
        }
        return kLoadOk;
    }

    // Fields, taken in order from the line read by Begin; items after the last are ignored.
    void Begin() { record_ = Record(NextLine()); }
    void End() { }

    void Int(const char*, int& field) { field = record_.Int(); }
    void Int(const char* name, int& field, Since since, int older)
    {
        if (version_ >= since.version)
            Int(name, field);
        else
            field = older;
    }
    void Bool(const char*, bool& field) { field = record_.Bool(); }
    void Text(const char*, QString& field) { field = record_.Text(); }
    void Text(const char* name, QString& field, Since since, const QString& older)
    {
        if (version_ >= since.version)
            Text(name, field);
        else
            field = older;
    }
    void Double(const char*, double& field) { field = record_.Double(); }
    void Double(const char* name, double& field, Since since, double older)
    {
        if (version_ >= since.version)
            Double(name, field);
        else
            field = older;
    }
    void Ranged(const char*, int& field, int low, int high) { field = record_.Ranged(low, high); }
    void Mask(const char*, int& field, int allowed) { field = record_.Mask(allowed); }
    template <typename T> void CopyOnly(const char*, T&) { }
    void ChildGrids(const char* name, int (&grids)[2], int)
    {
        for (int& grid : grids)
            Int(name, grid);
    }
    void Doubles(const char*, DynamicArray<double>& values)
    {
        const int count = record_.Count(record_.ItemsLeft() - 1);
        values.SetLength(count);
        for (double& v : values)
            v = record_.Double();
    }

    template <typename T> int Count(const char*, const DynamicArray<T>&) { return record_.Count(); }
    int SelectionCount(int, const DynamicArray<RSelection>&) { return record_.Count(); }
    // The elements start from the list's old ones.
    template <typename T, typename Fields> void Elements(DynamicArray<T>& list, int count, Fields fields)
    {
        list = ReadElements(list, count, fields);
    }
    // A fresh selection array for its owner, replacing the old one.
    template <typename Fields>
    void Selections(int& ownerCount, DynamicArray<RSelection>& selections, int count, Fields fields)
    {
        selections = ReadElements(DynamicArray<RSelection>(), count, fields);
        ownerCount = count;
    }

private:
    int Failed()
    {
        doc_.ScalarInfo.clear();
        doc_.ScalarInfoCount = 0;
        doc_.FrameSetting.SetLength(0);
        return kLoadInvalid;
    }

    QString NextLine()
    {
        QString line;
        if (!lines_(line))
            throw ReadFailure();
        return line;
    }

    // Raw lines up to an "$END" line in any letter case. A file that ends first is damaged.
    QStringList RawBlock()
    {
        QStringList block;
        while (true) {
            QString line = NextLine();
            if (line.toUpper() == kEnd)
                return block;
            block.append(line);
        }
    }

    void ReadRecord(const QString& line)
    {
        Record record(line);
        if (record.Size() == 0)
            throw ReadFailure();
        const QString keyword = record.Text().toUpper();
        if (keyword == u"$DATAFILE") {
            doc_.DataFile = ResolveDataPath(documentPath_, record.Text());
        } else if (keyword == u"$CREATOR") {
            doc_.Creator = RawBlock();
        } else if (keyword == u"$DATAFILEENCODING") {
            // An unknown number is kept: the import refuses it and the document stays open.
            doc_.DataFileEncoding = record.Int();
        } else if (keyword == u"$IMPORTFORMAT") {
            doc_.ImportFormat = RawBlock();
        } else if (keyword == u"$SCALARNAME") {
            doc_.ScalarName = RawBlock();
        } else if (keyword == u"$SCALARINFO") {
            ReadScalarInfo(record.Count());
        } else if (keyword == u"$FRAMESETTING") {
            Elements(doc_.FrameSetting, record.Count(), [this](RFrameSetting& f) { FrameFields(*this, f); });
        } else if (record.Size() == 1) {
            RawBlock(); // a block this program does not know
        }
    }

    void ReadScalarInfo(int count)
    {
        doc_.ScalarInfo.clear();
        doc_.ScalarInfoCount = 0;
        std::vector<SScalarTable> table;
        for (int i = 0; i < count; ++i)
            ScalarFields(*this, table.emplace_back());
        doc_.ScalarInfo = std::move(table);
        doc_.ScalarInfoCount = count;
    }

    LineSource lines_;
    const QString& documentPath_;
    KorvaDocument& doc_;
    Record record_;
    int version_ = 0;
};

} // namespace

int DocumentWriterVersion() { return VersionInfo(QString()); }

bool WriteDocumentLines(
    const KorvaDocument& document, const QString& documentPath, int version, QStringList& lines, QString* problem)
{
    lines.clear();
    DocumentWriter w(lines, problem);
    w.Line(QFormatC("$KORVA,%08d", version));
    w.SetWhere(QStringLiteral("The data file path"));
    const QString dataPath = StoredDataPath(documentPath, document.DataFile);
    // A document is UTF-8 text: a name with bytes that are not UTF-8 would come back as another
    // name.
    if (!dataPath.isValidUtf16())
        w.Fail(QStringLiteral("The name of the data file \"%1\" holds bytes that are not UTF-8, which a document "
                              "cannot store. Rename the data file and import it again.")
                   .arg(ShownName(document.DataFile)));
    w.Begin();
    w.Text("keyword", QStringLiteral("$DATAFILE"));
    w.Text("data file", dataPath);
    w.End();
    w.Line(QStringLiteral("$DATAFILEENCODING,%1").arg(document.DataFileEncoding));
    if (!document.Creator.isEmpty())
        w.Block(QStringLiteral("$CREATOR"), document.Creator, QStringLiteral("creator lines"));
    w.Block(QStringLiteral("$IMPORTFORMAT"), document.ImportFormat, QStringLiteral("format script"));
    if (!document.ScalarName.isEmpty())
        w.Block(QStringLiteral("$SCALARNAME"), document.ScalarName, QStringLiteral("variable names"));
    const int frames = document.FrameSetting.Length();
    if (frames > 0) {
        if (document.ScalarInfoCount < 0 || static_cast<size_t>(document.ScalarInfoCount) != document.ScalarInfo.size())
            w.Fail(QStringLiteral("The variable descriptions are inconsistent."));
        w.Line(QStringLiteral("$SCALARINFO,%1").arg(document.ScalarInfo.size()));
        for (size_t i = 0; i < document.ScalarInfo.size(); ++i) {
            w.SetWhere(QStringLiteral("Variable description %1").arg(i + 1));
            ScalarFields(w, document.ScalarInfo[i]);
        }
        w.Line(QStringLiteral("$FRAMESETTING,%1").arg(frames));
        for (int i = 0; i < frames; ++i) {
            const RFrameSetting& frame = document.FrameSetting[i];
            w.SetWhere(QStringLiteral("Frame %1 \"%2\"").arg(QString::number(i + 1), frame.title));
            FrameFields(w, frame);
        }
    }
    return !w.Failed();
}

int ReadDocumentLines(const QStringList& lines, const QString& documentPath, KorvaDocument& document)
{
    qsizetype next = 0;
    auto source = [&](QString& line) {
        if (next >= lines.size())
            return false;
        line = lines[next++];
        return true;
    };
    return DocumentReader(source, documentPath, document).Read();
}

int savefile(const KorvaDocument& document, const TOutputName& name, QString* refusal)
{
    // Written under the name as given (".." after a link is a step of the walk, not text to take
    // off), or where a walk of it held; its data paths start from the folder the walk reaches.
    const QString absolute = name.held ? name.path : AbsoluteOutputName(name.path);
    const TCleanName reached = CleanName(name.held ? name.held->Where() : WalkedOutputName(absolute));
    SetCurrentFolder(reached.folder);
    QStringList lines;
    QString problem;
    if (!WriteDocumentLines(document, reached.file, DocumentWriterVersion(), lines, &problem)) {
        if (refusal)
            *refusal = problem;
        return kSaveRefused;
    }
    TextFileWriter file(name.held ? name : TOutputName(absolute));
    if (!file.Open()) {
        if (refusal)
            *refusal = CannotWriteFileMessage(absolute, file.Failure());
        return kSaveCannotCreate;
    }
    DocumentHourglass hourglass;
    for (const QString& line : lines)
        file.WriteLine(line);
    if (!file.Commit()) {
        if (refusal)
            *refusal = CannotWriteFileMessage(absolute, file.Failure());
        return kSaveWriteFailed;
    }
    return kSaveOk;
}

int loadfile(const TInputName& name, KorvaDocument& document)
{
    const TCleanName info = CleanName(AbsoluteOutputName(name.path));
    SetCurrentFolder(info.folder);
    document = KorvaDocument();
    TextFileReader file;
    if (!file.Open(TInputName(info.file, name.descriptor), kUtf8CodePage))
        return kLoadCannotOpen;
    DocumentHourglass hourglass;
    auto source = [&file](QString& line) {
        if (file.ReadLine(line))
            return true;
        if (file.LineTooLong())
            throw ReadFailure();
        return false;
    };
    return DocumentReader(source, info.file, document).Read();
}

QString DocumentOpenReason(const QString& path, const QString& given)
{
    const QByteArray name = NameBytes(path);
    const auto cannot = [&given](const QString& why) {
        return QStringLiteral("Cannot open the document \"%1\": %2.").arg(ShownName(given), why);
    };
    struct stat status { };
    if (::stat(name.constData(), &status) != 0)
        return cannot(
            errno == ENOENT ? QStringLiteral("it does not exist") : QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(status.st_mode))
        return cannot(QStringLiteral("it is a folder"));
    if (!S_ISREG(status.st_mode))
        return cannot(QStringLiteral("it is not a file"));
    // Non-blocking, so that a FIFO swapped in since the stat cannot hold the window.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return cannot(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return QString();
}

QString LoadFailureMessage(int result, const QString& path, const QString& given)
{
    if (result != kLoadCannotOpen)
        return QStringLiteral("invalid Korva file");
    const QString reason = DocumentOpenReason(path, given);
    return reason.isEmpty() ? QStringLiteral("already opened") : QStringLiteral("already opened\n") + reason;
}

} // namespace korva
